#pragma once
#include <QStyledItemDelegate>

namespace brevix {

// Paints one row of the shortcut list: the rounded row, the shortcut chip and the preview,
// each in the normal or the selected look.
class ShortcutRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the row's own frame, chip and preview lie inside an item's rectangle.
    static QRect row_rect(const QRect& item);
    static QRect chip_rect(const QRect& item);
    static QRect preview_rect(const QRect& item);
    // Where the mark of a shortcut that cannot be typed is drawn, inside the chip.
    static QRect warning_mark_rect(const QRect& item);
};

}  // namespace brevix
