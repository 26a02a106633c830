#include "ui/search_entry.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include "ui/theme.h"

namespace brevix {

namespace {

// QLineEdit keeps this many pixels between its contents' edge and the text.
constexpr int kLineEditTextMargin = 2;
// The placeholder the search entry had when its magnifier was a font character.
const QString kFormerPlaceholder = QStringLiteral("\U0001f50d  Search shortcuts...");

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
    // As tall as QLineEdit made it for the placeholder this hint replaces, so the text stays in place.
    const int height =
        std::max(fontMetrics().boundingRect(kFormerPlaceholder).height(), fontMetrics().height());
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
    const QRect line = line_rect();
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
    // The hint is laid out as the former placeholder was, magnifier character included, so its words
    // stay exactly where they were; only the character is cut away, for the drawn magnifier.
    const int glyph_end = line.x() + fontMetrics().horizontalAdvance(kFormerPlaceholder.left(2));
    const int cut = std::max(glyph_end, icon_rect().right() + 1);
    painter.setClipRect(QRect(cut, rect().top(), std::max(0, line.right() + 1 - cut), rect().height()));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(kFormerPlaceholder, Qt::ElideRight, line.width()));
}

void SearchEntry::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace brevix
