#include "app/brevix_app.h"

namespace brevix {

void BrevixApp::_refresh_list() {}

}  // namespace brevix
