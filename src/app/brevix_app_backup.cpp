#include "app/brevix_app.h"

namespace brevix {

void BrevixApp::export_snippets() {}
void BrevixApp::import_snippets() {}

}  // namespace brevix
