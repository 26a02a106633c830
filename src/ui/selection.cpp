/*
 * Holds the current category, the loaded row and the switched-off categories, and signals changes
 * to whoever follows them. State is stored before its signal goes out, so a slot reads the new
 * values.
 */
#include "ui/selection.h"

#include "store/category_map.h"

namespace brevix {

Selection::Selection(QObject* parent) : QObject(parent), current_category_(kGeneralCategory) {}

// Two categories can hold the same shortcut, so the category has to match as well.
bool Selection::is_selected(const QString& shortcut) const {
    return current_category_ == selected_category_ && shortcut == selected_key_;
}

void Selection::set_current_category(const QString& name) {
    current_category_ = name;
    emit current_category_changed(name);
}

void Selection::select(const QString& shortcut, const QString& expansion) {
    selected_key_ = shortcut;
    selected_category_ = current_category_;
    emit row_selected(shortcut, expansion);
}

void Selection::clear() {
    selected_key_.clear();
    selected_category_.clear();
    emit cleared();
}

void Selection::set_switched_off(QStringList categories) {
    // The order counts too: the same names in another order are announced as a change.
    if (categories == switched_off_) return;
    switched_off_ = std::move(categories);
    emit switched_off_changed();
}

void Selection::follow_rename(const QString& from, const QString& to) {
    // Must come first: the next line emits, and a follower asking is_selected then needs the new
    // name on both sides.
    if (selected_category_ == from) selected_category_ = to;
    if (current_category_ == from) set_current_category(to);
}

}  // namespace brevix
