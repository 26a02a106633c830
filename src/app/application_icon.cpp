#include "app/application_icon.h"

#include <array>

namespace brevix {

QIcon application_icon() {
    // Pictures drawn for each size stay sharp where a scaled one would blur, at 16 px above all.
    constexpr std::array kSizes = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (const int size : kSizes) {
        icon.addFile(QStringLiteral(":/icons/org.brevix.Brevix-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace brevix
