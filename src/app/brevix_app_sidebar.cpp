#include "app/brevix_app.h"

namespace brevix {

void BrevixApp::_refresh_categories() {}
void BrevixApp::_make_cat_btn(const QString&) {}
void BrevixApp::_select_category(const QString&) {}
void BrevixApp::add_category() {}
void BrevixApp::delete_category(const QString&) {}
void BrevixApp::rename_category(const QString&) {}

}  // namespace brevix
