/*
 * Shows the categories as painted rows and turns mouse and keyboard input into two signals that
 * carry a category's name. Names, the current category and the switched-off ones are pushed in
 * from outside and handed to the model. The view does not choose by itself: a click or key only
 * emits, and the current look changes when show_current is called. The view's own current index is
 * a separate thing, the keyboard's row.
 */
#include "ui/category_list_view.h"

#include <QKeyEvent>

#include "ui/category_delegate.h"
#include "ui/widget_makers.h"

namespace brevix {

CategoryListView::CategoryListView(QWidget* parent) : QListView(parent), model_(new CategoryListModel(this)) {
    setModel(model_);
    setItemDelegate(new CategoryDelegate(this));
    set_up_row_list(this, QStringLiteral("cat_frame"));
    setMouseTracking(true);
    // Mouse tracking and hover events let a row be repainted as the pointer passes without a
    // button held, which the hover fill needs.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Categories"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        emit category_clicked(index.data(CategoryListModel::NameRole).toString());
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid()) return;
        emit menu_requested(index.data(CategoryListModel::NameRole).toString(), viewport()->mapToGlobal(pos));
    });
}

void CategoryListView::show_names(const QStringList& names, const QString& current) {
    // Read before the update, because a reset clears the current index and a removal may move it
    // to a neighbour.
    const QString keyboard_row = currentIndex().data(CategoryListModel::NameRole).toString();
    model_->update_names(names);
    // Comes after update_names so that the model can find the row of a name that was only just
    // added.
    show_current(current);
    // The keyboard keeps its place across changes: on the same name, else on the current category.
    if (currentIndex().isValid() &&
        currentIndex().data(CategoryListModel::NameRole).toString() == keyboard_row)
        return;
    // After a rename in place the index is still valid but its name differs: with the keyboard on
    // "Work", now "Job", "Work" is not found and the keyboard goes to the current category. If
    // neither name has a row, the index stays as Qt left it.
    for (const QString& name : {keyboard_row, current}) {
        if (name.isEmpty()) continue;
        if (const qsizetype row = model_->names().indexOf(name); row >= 0) {
            setCurrentIndex(model_->index(static_cast<int>(row)));
            break;
        }
    }
}

void CategoryListView::show_current(const QString& current) {
    model_->set_current(current);
    viewport()->update();
}

void CategoryListView::show_switched_off(const QStringList& names) {
    model_->set_switched_off(names);
    viewport()->update();
}

QRect CategoryListView::row_rect(const QString& name) const {
    const qsizetype row = model_->names().indexOf(name);
    if (row < 0) return {};
    return visualRect(model_->index(static_cast<int>(row)));
}

void CategoryListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const bool choose =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Enter on the number pad carries KeypadModifier, so that one is masked out; with Ctrl, Shift
    // or Alt held the key goes on to QListView.
    if (choose && index.isValid() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit category_clicked(index.data(CategoryListModel::NameRole).toString());
        return;
    }
    if (event->key() == Qt::Key_Menu && index.isValid()) {
        // A key press has no pointer position, so the menu opens at the middle of the row.
        emit menu_requested(index.data(CategoryListModel::NameRole).toString(),
                            viewport()->mapToGlobal(visualRect(index).center()));
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace brevix
