/*
 * Lays out the window's top band and shows the state of expansion in a pill at its right end. The
 * constructor builds the widgets from left to right, and the order of the calls on the row is the
 * order on screen. The pill starts without text: show_switch fills in its words, colours and
 * accessible description, and has to be called once before the band tells the user anything. The
 * button only emits a signal, leaving the hiding to whoever listens.
 */
#include "ui/header_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/placement.h"
#include "ui/theme.h"
#include "ui/widget_makers.h"

namespace brevix {

namespace {

using namespace theme;

constexpr ButtonLook kMinimizeLook{kTransparent, kEdge, kMuted, kThinBorder, kBorder, kMinimizeRadius};

}  // namespace

HeaderBar::HeaderBar(QWidget* parent) : QFrame(parent) {
    style_frame(this, kPanel);
    setFixedHeight(kHeaderHeight);
    auto* header_row = row_layout(this);
    // Name and subtitle share a frame of their own so that the padding goes round them as one
    // group.
    auto* left = bare_frame(this);
    auto* left_row = row_layout(left);
    auto* product_name = make_label(QStringLiteral("Brevix"), left, kWhite, kTitlePx);
    product_name->setFont(title_font(kTitlePx));
    left_row->addWidget(product_name, 0, Qt::AlignVCenter);
    auto* subtitle = make_label(QStringLiteral("  text expander"), left, kMuted, kSubtitlePx);
    left_row->addLayout(padded(subtitle, {0, kSubtitlePadY, 0, kSubtitlePadY}, Qt::AlignVCenter));
    header_row->addLayout(
        padded(left, {kEdgePad, kTitleGroupPadY, kEdgePad, kTitleGroupPadY}, Qt::AlignVCenter));
    // The stretch takes up the free width, pushing what is added after it to the right edge.
    header_row->addStretch(1);
    minimize_btn_ = make_button(QStringLiteral("\u229f  Minimize to Tray"), this, kMinimizeLook,
                                kHeaderControlPx, kMinimizeSize);
    minimize_btn_->setAccessibleName(QStringLiteral("Minimize to Tray"));
    connect(minimize_btn_, &QPushButton::clicked, this, &HeaderBar::minimize_requested);
    header_row->addWidget(minimize_btn_, 0, Qt::AlignVCenter);
    status_frame_ = make_frame(this, kEdge, kStatusPillRadius);
    // A fixed size keeps the button beside the pill from shifting when the status text changes
    // length.
    status_frame_->setFixedSize(kStatusPillSize);
    auto* pill_row = row_layout(status_frame_);
    status_lbl_ = make_label(QString(), status_frame_, kMuted, kHeaderControlPx, true);
    status_lbl_->setAlignment(Qt::AlignCenter);
    pill_row->addWidget(status_lbl_, 1);
    header_row->addLayout(padded(status_frame_, {kPillGap, 0, kEdgePad, 0}, Qt::AlignVCenter));
}

void HeaderBar::show_switch(const SwitchLook& look) {
    status_lbl_->setText(look.status_text);
    // Size and final argument repeat those given in the constructor, so a switch changes the
    // label's colour and not its font; change them in both places.
    style_label(status_lbl_, look.status_color, kHeaderControlPx, true);
    style_frame(status_frame_, look.pill_fill, kStatusPillRadius);
    // Frame and label get the same name and description, so a screen reader says the same
    // whichever of the two it lands on.
    status_frame_->setAccessibleName(QStringLiteral("Expansion status"));
    status_frame_->setAccessibleDescription(look.status_description);
    status_lbl_->setAccessibleName(QStringLiteral("Expansion status"));
    status_lbl_->setAccessibleDescription(look.status_description);
}

}  // namespace brevix
