/*
 * Paints the rows of a category list as push buttons without a widget for each row. Two hidden
 * buttons, one for the current category and one for the others, carry the style sheet and font;
 * painting borrows their style option, fills in the row's text, place and hover, and draws it
 * through their style.
 */
#include "ui/category_delegate.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include "ui/category_list_model.h"
#include "ui/style.h"
#include "ui/theme.h"

namespace brevix {

namespace {

using namespace theme;

constexpr ButtonLook kCurrentCategoryLook{
    kWhite, kHoverLighter, kBlack, 0, nullptr, kCategoryButtonRadius, kCategoryTextIndent};
constexpr ButtonLook kCategoryLook{kTransparent,       kMuted, kDim, 0, nullptr, kCategoryButtonRadius,
                                   kCategoryTextIndent};

// A button that never shows: only its style sheet and style options are used.
class LookButton final : public QPushButton {
public:
    LookButton(const ButtonLook& look, bool bold, QWidget* parent) : QPushButton(parent) {
        style_button(this, look, kCategoryPx, bold);
        setFixedHeight(kCategoryButtonHeight);
        hide();
        // Qt polishes a widget when it is first shown, which never happens here, so the style
        // sheet is applied now, before painting reads the font.
        ensurePolished();
    }
    using QPushButton::initStyleOption;
};

}  // namespace

CategoryDelegate::CategoryDelegate(QWidget* view)
    : QStyledItemDelegate(view),
      current_look_(new LookButton(kCurrentCategoryLook, true, view)),
      normal_look_(new LookButton(kCategoryLook, false, view)) {}

QRect CategoryDelegate::button_rect(const QRect& item) {
    // Half the gap goes above the button and the rest below: a gap of 5 would leave 2 above and 3
    // below. sizeHint() must keep adding the same gap to the height.
    return QRect(item.left(), item.top() + kCategoryButtonGap / 2, item.width(), kCategoryButtonHeight);
}

void CategoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const bool current = index.data(CategoryListModel::CurrentRole).toBool();
    auto* look = static_cast<LookButton*>(current ? current_look_ : normal_look_);
    QStyleOptionButton button;
    look->initStyleOption(&button);
    button.rect = button_rect(option.rect);
    button.text = index.data(CategoryListModel::NameRole).toString();
    // These states describe the hidden button, not the row, so they are cleared and hover is taken
    // from the view's option.
    button.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Sunken);
    if (option.state & QStyle::State_MouseOver) button.state |= QStyle::State_MouseOver;
    // The view paints its rows with one painter, so opacity, font and pen must not carry over to
    // the next row.
    painter->save();
    // Switched off: still there and listed, but plainly not taking part.
    if (index.data(CategoryListModel::SwitchedOffRole).toBool()) painter->setOpacity(kSwitchedOffOpacity);
    painter->setFont(look->font());
    // Passing the hidden button as the widget lets the style find its style sheet rules.
    look->style()->drawControl(QStyle::CE_PushButton, &button, painter, look);
    // The keyboard's place in the list, shown only while the list has the focus.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(current ? kMuted : kDim), 1));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the half-pixel inset keeps the 1-wide outline inside
        // the button.
        painter->drawRoundedRect(QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5), kCategoryButtonRadius,
                                 kCategoryButtonRadius);
    }
    painter->restore();
}

QSize CategoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kCategoryButtonHeight + kCategoryButtonGap);
}

}  // namespace brevix
