#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "app/brevix_app.h"

namespace brevix {

// A bare first version: every field exists; the window's layout and looks come with the window work.
void BrevixApp::_build_ui() {
    status_frame = new QFrame(this);
    status_lbl = new QLabel(QStringLiteral("● OFF"), status_frame);
    toggle_btn = new QPushButton(QStringLiteral("Enable Brevix"), this);
    connect(toggle_btn, &QPushButton::clicked, this, [this] { toggle_active(); });
    cat_frame = new QScrollArea(this);
    list_frame = new QListView(this);
    snippet_count = new QLabel(this);
    form_title = new QLabel(QStringLiteral("ADD SHORTCUT"), this);
    key_entry = new QLineEdit(this);
    val_entry = new QPlainTextEdit(this);
    add_btn = new QPushButton(QStringLiteral("Add Shortcut"), this);
    delete_btn = new QPushButton(QStringLiteral("Delete"), this);
    delete_btn->setEnabled(false);
    clear_btn = new QPushButton(QStringLiteral("Clear"), this);
    use_count_lbl = new QLabel(QStringLiteral("0 total expansions"), this);
}

void BrevixApp::_apply_switch_look() {
    toggle_btn->setText(active ? QStringLiteral("Disable Brevix") : QStringLiteral("Enable Brevix"));
    status_lbl->setText(active ? QStringLiteral("● ON") : QStringLiteral("● OFF"));
}

}  // namespace brevix
