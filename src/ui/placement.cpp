/*
 * Wraps one widget in a box layout whose margins are the padding.
 */
#include "ui/placement.h"

#include <QVBoxLayout>
#include <QWidget>

namespace brevix {

QBoxLayout* padded(QWidget* widget, const QMargins& pad, Qt::Alignment align) {
    // Made without a parent: the caller must place it in a layout or widget, which then owns it.
    auto* box = new QVBoxLayout;
    box->setContentsMargins(pad);
    box->setSpacing(0);
    box->addWidget(widget, 0, align);
    return box;
}

}  // namespace brevix
