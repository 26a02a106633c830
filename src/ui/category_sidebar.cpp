/*
 * Builds the sidebar column and keeps its list in step with the store and the selection. Data
 * flows in through their signals: a change of categories rebuilds the names, while a change of
 * selection only restyles rows. Requests flow out as signals, and nothing here alters the store or
 * the selection, which are held by const reference and must outlive the sidebar.
 */
#include "ui/category_sidebar.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "store/snippet_store.h"
#include "ui/category_list_view.h"
#include "ui/placement.h"
#include "ui/selection.h"
#include "ui/theme.h"
#include "ui/widget_makers.h"

namespace brevix {

namespace {

using namespace theme;

constexpr ButtonLook kNewCategoryLook{kTransparent, kLine, kMuted, kThinBorder, kEdge, kNewCategoryRadius};

}  // namespace

CategorySidebar::CategorySidebar(const SnippetStore& store, const Selection& selection, QWidget* parent)
    : QFrame(parent), store_(store), selection_(selection) {
    style_frame(this, kPanel, kPanelRadius);
    setFixedWidth(kSidebarWidth);
    auto* sidebar_col = column_layout(this);
    auto* caption = make_label(QStringLiteral("CATEGORIES"), this, kDim, kCaptionPx, true);
    sidebar_col->addLayout(padded(caption, kSidebarCaptionPad, Qt::AlignLeft));
    list_ = new CategoryListView(this);
    connect(list_, &CategoryListView::category_clicked, this, &CategorySidebar::category_chosen);
    connect(list_, &CategoryListView::menu_requested, this, [this](const QString& name, const QPoint& at) {
        QMenu* menu = make_menu(name, this);
        // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it
        // closes, or a menu would pile up under the sidebar with each right-click.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    // The stretch of 1 gives the list all the spare height, which keeps the button below it at the
    // bottom.
    sidebar_col->addLayout(padded(list_, kCategoryListPad), 1);
    new_category_btn_ = new QPushButton(QStringLiteral("+ Category"), this);
    style_button(new_category_btn_, kNewCategoryLook, kNewCategoryPx);
    new_category_btn_->setFixedHeight(kNewCategoryHeight);
    new_category_btn_->setAccessibleName(QStringLiteral("New category"));
    connect(new_category_btn_, &QPushButton::clicked, this, &CategorySidebar::add_requested);
    sidebar_col->addLayout(padded(new_category_btn_, kNewCategoryPad));

    connect(&store_, &SnippetStore::categories_changed, this, &CategorySidebar::refresh);
    connect(&selection_, &Selection::current_category_changed, list_, &CategoryListView::show_current);
    // The handler reads the whole list of switched-off names from the selection, whatever the
    // signal itself reports.
    connect(&selection_, &Selection::switched_off_changed, this,
            [this] { list_->show_switched_off(selection_.switched_off()); });
    // The signals tell only of later changes, so the names already in the store are loaded once
    // here.
    refresh();
}

void CategorySidebar::refresh() {
    QStringList names;
    names.reserve(static_cast<qsizetype>(store_.snippets().size()));
    // Rows take the order in which the store's map is walked; the shortcuts in each category are
    // not needed.
    for (const auto& [name, shortcuts] : store_.snippets()) names.push_back(name);
    list_->show_names(names, selection_.current_category());
}

QMenu* CategorySidebar::make_menu(const QString& name, QWidget* parent) {
    auto* menu = new QMenu(parent);
    style_menu(menu, kCategoryPx);
    // The handlers run after this method has returned, so `name` is captured by value; a reference
    // could be dangling by then.
    menu->addAction(QStringLiteral("Rename Category"), this, [this, name] { emit rename_requested(name); });
    menu->addAction(QStringLiteral("Delete Category"), this, [this, name] { emit delete_requested(name); });
    const bool off = selection_.is_switched_off(name);
    // `off` is both the present state and the wanted new one: for a category that is off, the
    // entry reads "Switch On Category" and emits on = true. It is fixed when the menu is made, so
    // text and signal agree even if the state changes while the menu is open.
    menu->addAction(off ? QStringLiteral("Switch On Category") : QStringLiteral("Switch Off Category"), this,
                    [this, name, off] { emit switch_requested(name, off); });
    return menu;
}

}  // namespace brevix
