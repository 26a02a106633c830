/*
 * Fills the sidebar with one button per category and carries out selecting, adding, renaming and
 * deleting them. Each action changes current_category or the map, saves if the map changed, and
 * then rebuilds the buttons and the shortcut list from that state. A failed save returns before
 * the rebuild. Button clicks and menu choices reach these actions through post(), since a rebuild
 * deletes the button they came from.
 */
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/brevix_app.h"
#include "ui/category_names.h"
#include "ui/style.h"
#include "ui/theme.h"

namespace brevix {

namespace {

using namespace theme;

constexpr ButtonLook kCurrentCategoryLook{
    kWhite, kHoverLighter, kBlack, 0, nullptr, kCategoryButtonRadius, kCategoryTextIndent};
constexpr ButtonLook kCategoryLook{kTransparent,       kMuted, kDim, 0, nullptr, kCategoryButtonRadius,
                                   kCategoryTextIndent};

}  // namespace

void BrevixApp::_refresh_categories() {
    QWidget* list = cat_frame->widget();
    // Deleting a button also takes it out of the layout, so only the stretch is left when the new
    // buttons are inserted.
    qDeleteAll(list->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly));
    for (const auto& [name, category] : snippets) _make_cat_btn(name);
}

void BrevixApp::_make_cat_btn(const QString& name) {
    QWidget* list = cat_frame->widget();
    // The cast relies on _build_ui() having given this widget a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(list->layout());
    const bool current = name == current_category;
    auto* button = new QPushButton(name, list);
    style_button(button, current ? kCurrentCategoryLook : kCategoryLook, kCategoryPx, current);
    button->setFixedHeight(kCategoryButtonHeight);
    // Clicks and menu choices rebuild the sidebar, which destroys this very button: they run once
    // the button's own event handling is over.
    connect(button, &QPushButton::clicked, this,
            [this, name] { post([this, name] { _select_category(name); }); });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this, [this, button, name](const QPoint& pos) {
        QMenu* menu = _make_cat_menu(name, button);
        // popup() returns at once, so the menu has to delete itself on closing; otherwise each
        // right click would leave one more menu under the button.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(button->mapToGlobal(pos));
    });
    // Before the stretch that keeps the buttons at the top.
    layout->insertWidget(layout->count() - 1, button);
}

QMenu* BrevixApp::_make_cat_menu(const QString& name, QWidget* parent) {
    auto* menu = new QMenu(parent);
    style_menu(menu, kCategoryPx);
    menu->addAction(QStringLiteral("Rename Category"), this,
                    [this, name] { post([this, name] { rename_category(name); }); });
    menu->addAction(QStringLiteral("Delete Category"), this,
                    [this, name] { post([this, name] { delete_category(name); }); });
    return menu;
}

void BrevixApp::_select_category(const QString& name) {
    // Set first, because both rebuilds below read it to decide what to highlight and list.
    current_category = name;
    _refresh_categories();
    _refresh_list();
    // Drops the selection made in the category being left.
    _clear_form();
}

void BrevixApp::add_category() {
    const std::optional<QString> name = category_name_from_input(
        dialogs().get_text(this, QStringLiteral("New Category"), QStringLiteral("Category name:")));
    if (!name) return;
    // A name that already exists is no error: nothing is saved and the view just switches to that
    // category.
    if (!snippets.contains(*name)) {
        // The subscript alone creates the empty category.
        snippets[*name];
        if (!_save()) return;
    }
    current_category = *name;
    _refresh_categories();
    _refresh_list();
}

void BrevixApp::delete_category(const QString& name) {
    // The name was captured when the button was built and the call was posted, so the category may
    // be gone by now.
    if (!snippets.contains(name)) return;
    if (name == kGeneralCategory) {
        dialogs().warning(this, QStringLiteral("Brevix"),
                          QStringLiteral("Cannot delete the General category."));
        return;
    }
    if (!dialogs().question(this, QStringLiteral("Delete Category"),
                            QStringLiteral("Delete '%1' and all its shortcuts?").arg(name))) {
        return;
    }
    snippets.erase(name);
    if (!_save()) return;
    // The view falls back to the one category that cannot be deleted, whichever was shown before.
    current_category = kGeneralCategory;
    _refresh_categories();
    _refresh_list();
    _restart_listener();
}

// The listener is not restarted: registrations hold the shortcut and its text but no category
// name, so a rename leaves them valid.
void BrevixApp::rename_category(const QString& name) {
    if (!snippets.contains(name)) return;
    const std::optional<QString> input =
        dialogs().get_text(this, QStringLiteral("Rename Category"), QStringLiteral("New name:"), name);
    if (!input) return;
    const QString new_name = input->trimmed();
    if (const std::optional<QString> problem = rename_problem(snippets, name, new_name)) {
        dialogs().warning(this, QStringLiteral("Brevix"), *problem);
        return;
    }
    // Confirming the unchanged name ends here without a save.
    if (new_name == name) return;
    snippets.rename(name, new_name);
    // The view and the editor keep pointing at the same category under its new name.
    if (current_category == name) current_category = new_name;
    if (selected_category == name) selected_category = new_name;
    if (!_save()) return;
    _refresh_categories();
    _refresh_list();
}

}  // namespace brevix
