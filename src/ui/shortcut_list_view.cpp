/*
 * Shows either rows or a message, and turns clicks and keys on a row into signals that carry its
 * shortcut and expansion. show_rows clears the message and show_message empties the model, so the
 * two never show together. The message is painted by the view itself, over what the base class has
 * drawn.
 */
#include "ui/shortcut_list_view.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/shortcut_row_delegate.h"
#include "ui/style.h"
#include "ui/theme.h"
#include "ui/widget_makers.h"

namespace brevix {

ShortcutListView::ShortcutListView(QWidget* parent)
    : QListView(parent), model_(new ShortcutListModel(this)), delegate_(new ShortcutRowDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    set_up_row_list(this, QStringLiteral("list_frame"));
    setMouseTracking(false);
    setAccessibleName(QStringLiteral("Shortcuts"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        emit row_clicked(index.data(ShortcutListModel::ShortcutRole).toString(),
                         index.data(ShortcutListModel::ExpansionRole).toString());
    });
}

void ShortcutListView::show_rows(std::vector<ShortcutRow> rows) {
    // Read before the update, since a reset drops the current index. An insert, a remove or a
    // change in place leaves the index to Qt, so it is put back by shortcut only after a reset,
    // and only if that shortcut is still listed.
    const QString keyboard_row = currentIndex().data(ShortcutListModel::ShortcutRole).toString();
    message_.clear();
    // The keyboard keeps its place across rebuilds (a search keystroke, another category).
    if (model_->update_rows(std::move(rows)) && !keyboard_row.isEmpty()) {
        if (const int row = model_->row_of(keyboard_row); row >= 0) setCurrentIndex(model_->index(row));
    }
    viewport()->update();
}

void ShortcutListView::show_message(const QString& message) {
    message_ = message;
    model_->reset_rows({});
    // The message is not model data, so no model signal announces a change of it.
    viewport()->update();
}

void ShortcutListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    // The keypad's Enter carries KeypadModifier; without masking it, that key would fail the test
    // for no modifiers below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (index.isValid() && mods == Qt::NoModifier && (enter || event->key() == Qt::Key_Delete)) {
        // Both texts are taken before the signal, as a handler may change the rows and leave the
        // index invalid.
        const QString shortcut = index.data(ShortcutListModel::ShortcutRole).toString();
        const QString expansion = index.data(ShortcutListModel::ExpansionRole).toString();
        if (enter) {
            emit row_clicked(shortcut, expansion);
        } else {
            emit delete_requested(shortcut, expansion);
        }
        return;
    }
    QListView::keyPressEvent(event);
}

void ShortcutListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (message_.isEmpty()) return;
    // Opened on the viewport, where a scroll area paints, and after the base class has finished
    // its own painting there.
    QPainter painter(viewport());
    const QFont font = text_font(theme::kEmptyMessagePx);
    painter.setFont(font);
    painter.setPen(QColor(theme::kBorder));
    const QRect area = viewport()->rect().adjusted(0, theme::kEmptyMessagePadY, 0, 0);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, message_);
}

}  // namespace brevix
