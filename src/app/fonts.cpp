#include "app/fonts.h"

#include <QCoreApplication>

namespace brevix {

QString get_base_dir() {
    return QCoreApplication::applicationDirPath();
}

void load_custom_fonts() {}

}  // namespace brevix
