#include "ui/shortcut_list_view.h"

#include <QPainter>

#include "ui/shortcut_row_delegate.h"
#include "ui/style.h"
#include "ui/theme.h"

namespace brevix {

ShortcutListView::ShortcutListView(QWidget* parent)
    : QListView(parent), model_(new ShortcutListModel(this)), delegate_(new ShortcutRowDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    // Every row has the same height, which keeps layout and scrolling cheap for very long lists.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    setObjectName(QStringLiteral("list_frame"));
    setStyleSheet(QStringLiteral("QListView#list_frame { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        emit row_clicked(index.data(ShortcutListModel::ShortcutRole).toString(),
                         index.data(ShortcutListModel::ExpansionRole).toString());
    });
}

void ShortcutListView::show_rows(std::vector<ShortcutRow> rows) {
    message_.clear();
    model_->reset_rows(std::move(rows));
    viewport()->update();
}

void ShortcutListView::show_message(const QString& message) {
    message_ = message;
    model_->reset_rows({});
    viewport()->update();
}

void ShortcutListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (message_.isEmpty()) return;
    QPainter painter(viewport());
    const QFont font = text_font(theme::kEmptyMessagePx);
    painter.setFont(font);
    painter.setPen(QColor(theme::kBorder));
    const QRect area = viewport()->rect().adjusted(0, theme::kEmptyMessagePadY, 0, 0);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, message_);
}

}  // namespace brevix
