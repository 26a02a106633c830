#pragma once
#include <QStyledItemDelegate>

class QPushButton;

namespace brevix {

// Paints each category row exactly as a styled push button would look in its place: the current look
// or the normal one, with its hover fill. Two hidden buttons carry the two style sheets, so the
// painting is Qt's own and a very long sidebar costs no widget per category.
class CategoryDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CategoryDelegate(QWidget* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the button itself lies inside an item's rectangle.
    static QRect button_rect(const QRect& item);

private:
    QPushButton* current_look_;
    QPushButton* normal_look_;
};

}  // namespace brevix
