#include "ui/shortcut_row_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/shortcut_list_model.h"
#include "ui/style.h"
#include "ui/theme.h"

namespace brevix {

namespace {

void fill_rounded(QPainter* painter, const QRect& rect, int radius, const char* color) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    painter->fillPath(path, QColor(color));
}

}  // namespace

QRect ShortcutRowDelegate::row_rect(const QRect& item) {
    return QRect(item.left(), item.top() + theme::kRowPadY, item.width(), theme::kRowHeight);
}

QRect ShortcutRowDelegate::chip_rect(const QRect& item) {
    const QRect row = row_rect(item);
    const int top = row.top() + (theme::kRowHeight - theme::kChipSize.height()) / 2;
    return QRect(QPoint(row.left() + theme::kChipPadLeft, top), theme::kChipSize);
}

QRect ShortcutRowDelegate::preview_rect(const QRect& item) {
    const QRect row = row_rect(item);
    const int left = chip_rect(item).right() + 1 + theme::kChipPadRight;
    return QRect(left, row.top(), std::max(0, row.right() + 1 - left), row.height());
}

void ShortcutRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool selected = index.data(ShortcutListModel::SelectedRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    fill_rounded(painter, row_rect(option.rect), theme::kRowRadius, selected ? theme::kLine : theme::kPanel);

    const QRect chip = chip_rect(option.rect);
    fill_rounded(painter, chip, theme::kChipRadius, selected ? theme::kBorder : theme::kRaised);
    const QFont chip_font = text_font(theme::kChipPx, true);
    painter->setFont(chip_font);
    painter->setPen(QColor(theme::kWhite));
    const QString shortcut = index.data(ShortcutListModel::ShortcutRole).toString();
    painter->drawText(chip, Qt::AlignCenter,
                      QFontMetrics(chip_font).elidedText(shortcut, Qt::ElideRight, chip.width()));

    const QRect preview = preview_rect(option.rect);
    painter->setFont(text_font(theme::kPreviewPx));
    painter->setPen(QColor(selected ? theme::kMuted : theme::kSoft));
    painter->setClipRect(preview);
    painter->drawText(preview, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(ShortcutListModel::PreviewRole).toString());
    painter->restore();
}

QSize ShortcutRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), theme::kRowHeight + 2 * theme::kRowPadY);
}

}  // namespace brevix
