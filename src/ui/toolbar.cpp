/*
 * Builds the row of buttons and passes clicks on as signals, except for the donation button, which
 * opens the browser directly. The toolbar holds no on/off state: a click on the switch only emits
 * a request, and the button changes when show_switch() is called with the new look. The
 * constructor gives the switch neither text nor style sheet, so show_switch() must also be called
 * once before the window is of use.
 */
#include "ui/toolbar.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "ui/donate.h"
#include "ui/placement.h"
#include "ui/theme.h"
#include "ui/widget_makers.h"

namespace brevix {

namespace {

using namespace theme;

// The radius of 19 is half the buttons' height of 38, which makes their ends fully round. The left
// indent is not given and stays at -1, so the texts are centred.
constexpr ButtonLook kToolbarLook{kTransparent, kRaised, kSoft, kThinBorder, kBorder, kToolbarRadius};

}  // namespace

Toolbar::Toolbar(QWidget* parent) : QFrame(parent) {
    style_frame(this, kTransparent);
    // The height is held at what the layout asks for: 14 above, 38 for the buttons and 8 below, 60
    // pixels in all.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* top_row = row_layout(this, kToolbarPad);
    toggle_btn_ = new QPushButton(this);
    toggle_btn_->setFont(text_font(kTogglePx, true));
    toggle_btn_->setCursor(Qt::PointingHandCursor);
    // show_switch() builds its sheet's selector from this name, so it must be set before the first
    // call there.
    toggle_btn_->setObjectName(QStringLiteral("toggle_btn"));
    toggle_btn_->setFixedSize(kToggleSize);
    connect(toggle_btn_, &QPushButton::clicked, this, &Toolbar::toggle_requested);
    top_row->addWidget(toggle_btn_);
    // Takes up all spare width, keeping the switch at the left and the other buttons at the right.
    top_row->addStretch(1);
    auto* settings_btn =
        make_button(QStringLiteral("Settings"), this, kToolbarLook, kToolbarPx, kBackupButtonSize);
    settings_btn->setAccessibleDescription(
        QStringLiteral("The picker's chord, undo, start at sign-in and the keys that end a shortcut"));
    connect(settings_btn, &QPushButton::clicked, this, &Toolbar::settings_requested);
    // The row has no spacing of its own, so gaps are the sum of neighbouring pads: 6 + 6 = 12
    // pixels between Settings and Import, but 6 between Export and Donate, which is added without
    // a pad.
    top_row->addLayout(padded(settings_btn, {0, 0, kToolbarGap, 0}));
    auto* import_btn =
        make_button(QStringLiteral("Import"), this, kToolbarLook, kToolbarPx, kBackupButtonSize);
    import_btn->setAccessibleDescription(QStringLiteral("Merge shortcuts from a backup file"));
    connect(import_btn, &QPushButton::clicked, this, &Toolbar::import_requested);
    top_row->addLayout(padded(import_btn, {kToolbarGap, 0, kToolbarGap, 0}));
    auto* export_btn =
        make_button(QStringLiteral("Export"), this, kToolbarLook, kToolbarPx, kBackupButtonSize);
    export_btn->setAccessibleDescription(QStringLiteral("Write every shortcut to a backup file"));
    connect(export_btn, &QPushButton::clicked, this, &Toolbar::export_requested);
    top_row->addLayout(padded(export_btn, {kToolbarGap, 0, kToolbarGap, 0}));
    auto* donate_btn =
        make_button(QStringLiteral("\u2665  Donate"), this, kToolbarLook, kToolbarPx, kDonateSize);
    // Without a name of its own, a screen reader would be given the button's text, heart included.
    donate_btn->setAccessibleName(QStringLiteral("Donate"));
    donate_btn->setAccessibleDescription(QStringLiteral("Open the donation page in your browser"));
    connect(donate_btn, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(DONATE_URL)); });
    top_row->addWidget(donate_btn);
    others_ = {settings_btn, import_btn, export_btn, donate_btn};
}

// Replaces the whole sheet at each change of state. Font, cursor and fixed size were set on the
// widget in the constructor and are not affected.
void Toolbar::show_switch(const SwitchLook& look) {
    toggle_btn_->setText(look.toggle_text);
    // The hover colour is the same in both looks.
    toggle_btn_->setStyleSheet(
        button_sheet(toggle_btn_->objectName(),
                     {look.toggle_fill, kHoverLight, look.toggle_text_color, 0, nullptr, kToolbarRadius}));
    // Reads, for example, "Expansion switch: Disable Brevix", so the action is heard together with
    // what it acts on.
    toggle_btn_->setAccessibleName(QStringLiteral("Expansion switch: %1").arg(look.toggle_text));
    toggle_btn_->setAccessibleDescription(look.status_description);
}

}  // namespace brevix
