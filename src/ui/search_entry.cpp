#include "ui/search_entry.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include "ui/theme.h"

namespace brevix {

namespace {

// QLineEdit keeps this many pixels between its contents' edge and the text.
constexpr int kLineEditTextMargin = 2;

}  // namespace

SearchEntry::SearchEntry(QWidget* parent) : QLineEdit(parent) {
    setAccessibleName(QStringLiteral("Search shortcuts"));
    setAccessibleDescription(
        QStringLiteral("Lists the current category's shortcuts whose shortcut or text holds what is typed. "
                       "Ctrl+F comes here; Escape empties it."));
}

QString SearchEntry::hint_text() {
    return QStringLiteral("Search shortcuts...");
}

QRect SearchEntry::line_rect() const {
    // The line QLineEdit draws its text and placeholder on.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    const int height = fontMetrics().height();
    return QRect(r.x() + kLineEditTextMargin, r.y() + (r.height() - height + 1) / 2,
                 r.width() - 2 * kLineEditTextMargin, height);
}

QRect SearchEntry::icon_rect() const {
    const QRect line = line_rect();
    const int side = theme::kSearchIconSize;
    return QRect(line.x(), line.y() + (line.height() - side) / 2, side, side);
}

void SearchEntry::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::PlaceholderText);
    const QRectF icon = QRectF(icon_rect());
    // A ring and a handle towards the lower right.
    const qreal ring = icon.width() * 0.68;
    const QRectF circle(icon.left() + 0.75, icon.top() + 0.75, ring, ring);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const qreal from = 0.5 + 0.5 * 0.7071;
    painter.drawLine(QPointF(circle.left() + circle.width() * from, circle.top() + circle.height() * from),
                     QPointF(icon.right() - 0.75, icon.bottom() - 0.75));
    painter.setPen(color);
    const QRect line = line_rect();
    const int text_left = icon_rect().right() + 1 + fontMetrics().horizontalAdvance(QStringLiteral("  "));
    const QRect text_rect(text_left, line.y(), std::max(0, line.right() + 1 - text_left), line.height());
    painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(hint_text(), Qt::ElideRight, text_rect.width()));
}

void SearchEntry::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace brevix
