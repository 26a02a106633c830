#include "app/brevix_app.h"

namespace brevix {

void BrevixApp::_insert_variable(const QString&) {}
void BrevixApp::_select_row(const QString&, const QString&) {}
void BrevixApp::_clear_form() {}
void BrevixApp::add_snippet() {}
void BrevixApp::delete_selected() {}

}  // namespace brevix
