#include "app/tray.h"

namespace brevix {

QSystemTrayIcon* create_tray_icon(BrevixApp&) {
    return nullptr;
}

}  // namespace brevix
