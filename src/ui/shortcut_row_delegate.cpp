/*
 * Draws a list row from the model's roles and works out where its parts lie. The rectangles build
 * on each other: row_rect trims the item's padding, chip_rect sits in the row, and preview_rect
 * and warning_mark_rect are measured from the chip. paint and sizeHint share the same theme sizes,
 * so a change to the row's height or padding must suit both.
 */
#include "ui/shortcut_row_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/shortcut_list_model.h"
#include "ui/style.h"
#include "ui/theme.h"

namespace brevix {

namespace {

// The gap on either side of the warning mark, between it and the chip's text and between it and
// the chip's right edge.
constexpr int kMarkInset = 4;

void fill_rounded(QPainter* painter, const QRect& rect, int radius, const char* color) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    painter->fillPath(path, QColor(color));
}

// A warning triangle with an exclamation mark, drawn so no font needs to have the sign.
void paint_warning_mark(QPainter* painter, const QRect& rect) {
    // The mark scales with its rectangle: in one 10 high the stroke runs from 3.8 to 6.8 and the
    // dot sits at 8.5. The round cap is what makes the single point a round dot. The pen stays
    // changed on return, so the caller sets its own before drawing on.
    const QRectF r(rect);
    QPainterPath triangle;
    triangle.moveTo(r.center().x(), r.top());
    triangle.lineTo(r.right(), r.bottom());
    triangle.lineTo(r.left(), r.bottom());
    triangle.closeSubpath();
    painter->fillPath(triangle, QColor(theme::kSoft));
    painter->setPen(QPen(QColor(theme::kBlack), 1.2, Qt::SolidLine, Qt::RoundCap));
    const qreal x = r.center().x();
    painter->drawLine(QPointF(x, r.top() + r.height() * 0.38), QPointF(x, r.top() + r.height() * 0.68));
    painter->drawPoint(QPointF(x, r.top() + r.height() * 0.85));
}

}  // namespace

QRect ShortcutRowDelegate::row_rect(const QRect& item) {
    return QRect(item.left(), item.top() + theme::kRowPadY, item.width(), theme::kRowHeight);
}

QRect ShortcutRowDelegate::chip_rect(const QRect& item) {
    const QRect row = row_rect(item);
    // Centred by whole-number division, an odd pixel going below: a chip 25 high in a row 40 high
    // has 7 above and 8 below.
    const int top = row.top() + (theme::kRowHeight - theme::kChipSize.height()) / 2;
    return QRect(QPoint(row.left() + theme::kChipPadLeft, top), theme::kChipSize);
}

QRect ShortcutRowDelegate::preview_rect(const QRect& item) {
    const QRect row = row_rect(item);
    // QRect::right() is the last pixel inside, so + 1 gives the edge: a chip at 10 and 100 wide
    // has right() 109 and ends at 110. An item too narrow for a preview gets width 0, not a
    // negative one.
    const int left = chip_rect(item).right() + 1 + theme::kChipPadRight;
    return QRect(left, row.top(), std::max(0, row.right() + 1 - left), row.height());
}

void ShortcutRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool selected = index.data(ShortcutListModel::SelectedRole).toBool();
    // The view uses one painter for many rows; without save and restore the opacity, clip and pen
    // would leak into the next one.
    painter->save();
    if (index.data(ShortcutListModel::DimmedRole).toBool()) painter->setOpacity(theme::kSwitchedOffOpacity);
    painter->setRenderHint(QPainter::Antialiasing);
    fill_rounded(painter, row_rect(option.rect), theme::kRowRadius, selected ? theme::kLine : theme::kPanel);

    const QRect chip = chip_rect(option.rect);
    fill_rounded(painter, chip, theme::kChipRadius, selected ? theme::kBorder : theme::kRaised);
    const QFont chip_font = text_font(theme::kChipPx, true);
    painter->setFont(chip_font);
    painter->setPen(QColor(theme::kWhite));
    const QString shortcut = index.data(ShortcutListModel::ShortcutRole).toString();
    // Also true of a shortcut that another category wins, since ProblemRole reports both cases.
    const bool untypable = !index.data(ShortcutListModel::ProblemRole).toString().isEmpty();
    // A shortcut that cannot be typed keeps room for its mark at the chip's right end.
    const QRect chip_text =
        untypable ? chip.adjusted(0, 0, -2 * kMarkInset - theme::kWarningMarkSize, 0) : chip;
    painter->drawText(chip_text, Qt::AlignCenter,
                      QFontMetrics(chip_font).elidedText(shortcut, Qt::ElideRight, chip_text.width()));
    if (untypable) paint_warning_mark(painter, warning_mark_rect(option.rect));

    const QRect preview = preview_rect(option.rect);
    painter->setFont(text_font(theme::kPreviewPx));
    painter->setPen(QColor(selected ? theme::kMuted : theme::kSoft));
    // The preview is cut at its edge instead of being elided like the chip's text.
    painter->setClipRect(preview);
    painter->drawText(preview, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(ShortcutListModel::PreviewRole).toString());
    // The keyboard's place in the list, shown only while the list has the focus.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active)) {
        // The clip still covers just the preview and would hide most of the frame. The half-pixel
        // inset below puts the 1-pixel line wholly inside the row.
        painter->setClipping(false);
        painter->setPen(QPen(QColor(theme::kDim), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row_rect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5),
                                 theme::kRowRadius, theme::kRowRadius);
    }
    painter->restore();
}

QRect ShortcutRowDelegate::warning_mark_rect(const QRect& item) {
    const QRect chip = chip_rect(item);
    const int side = theme::kWarningMarkSize;
    // With a chip from 10 to 109 and a mark 12 wide, the mark starts at 110 - 4 - 12 = 94 and ends
    // at 105, leaving 4 pixels. paint shortens the text by 2 * 4 + 12 = 20, so it ends at 89, 4
    // pixels before the mark.
    return QRect(chip.right() + 1 - kMarkInset - side, chip.top() + (chip.height() - side) / 2, side, side);
}

QSize ShortcutRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Padding counts twice, above and below, while row_rect shifts down by one: a row of 40 with
    // padding 3 makes an item of 46.
    return QSize(option.rect.width(), theme::kRowHeight + 2 * theme::kRowPadY);
}

}  // namespace brevix
