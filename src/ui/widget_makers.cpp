/*
 * Creates widgets and layouts in the state the window's bands start from. The makers hand each new
 * widget to its parent, which then owns and deletes it, so callers use the returned pointer
 * without freeing it. Styling is left to the style functions; what is added here is construction,
 * fixed sizes and the removal of default margins and spacing.
 */
#include "ui/widget_makers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace brevix {

// Styling happens before the caller can limit the frame's size, so style_frame() finds no limit to
// cut the radius by. A radius larger than half the final height needs another style_frame() call
// once the size is fixed.
QFrame* make_frame(QWidget* parent, const char* fill, int radius) {
    auto* frame = new QFrame(parent);
    style_frame(frame, fill, radius);
    return frame;
}

QFrame* bare_frame(QWidget* parent) {
    return make_frame(parent, theme::kTransparent);
}

QLabel* make_label(const QString& text, QWidget* parent, const char* color, int px, bool bold) {
    auto* label = new QLabel(text, parent);
    style_label(label, color, px, bold);
    return label;
}

QPushButton* make_button(const QString& text, QWidget* parent, const ButtonLook& look, int px, QSize size,
                         bool bold) {
    auto* button = new QPushButton(text, parent);
    style_button(button, look, px, bold);
    button->setFixedSize(size);
    return button;
}

// Passing the frame to the constructor installs the layout on it, so the frame must not have a
// layout yet.
QHBoxLayout* row_layout(QWidget* frame, const QMargins& margins) {
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(margins);
    // Without this, and likewise for the margins, Qt would use the platform style's defaults and
    // the pixel measures would no longer add up.
    layout->setSpacing(0);
    return layout;
}

QVBoxLayout* column_layout(QWidget* frame, const QMargins& margins) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

QGridLayout* grid_layout(QWidget* frame) {
    auto* layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void set_up_row_list(QListView* list, const QString& name) {
    // Every row has the same height, which keeps layout and scrolling cheap for very long lists.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reached with Tab; a click does not take the focus, so the mouse never shows the keyboard's mark.
    list->setFocusPolicy(Qt::TabFocus);
    list->setFrameShape(QFrame::NoFrame);
    // A row wider than the list gets no scroll bar, so its delegate has to fit the content into
    // the width there is.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setObjectName(name);
    list->setStyleSheet(QStringLiteral("QListView#%1 { background: transparent; border: none; }").arg(name));
    // The viewport is a child widget with a background of its own; filling it would cover the
    // panel behind the rows.
    list->viewport()->setAutoFillBackground(false);
}

}  // namespace brevix
