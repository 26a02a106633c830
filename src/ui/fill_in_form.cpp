/*
 * Builds a dialog with one line edit per label and hands back what was typed. The constructor
 * makes the fields in label order and wires both the buttons and the Enter key to accept or
 * reject. The caller runs the dialog and reads values() once it was accepted, matching values to
 * labels by position.
 */
#include "ui/fill_in_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace brevix {

FillInForm::FillInForm(const QStringList& labels, const QString& shortcut, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Brevix: %1").arg(shortcut));
    // The style sheet below selects the dialog by this name, so the two must be changed together.
    setObjectName(QStringLiteral("fill_in"));
    // It opens over whatever program the user types in, and must not hide behind it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Each arg() call fills the lowest numbers still open, so the calls must follow the numbering:
    // three strings for %1 to %3, the size for %4, three strings for %5 to %7 and the radius for
    // %8. The overload with several arguments takes strings only, hence the separate calls for
    // numbers. %3 and %4 occur twice and are filled in both places.
    setStyleSheet(QStringLiteral("QDialog#fill_in { background: %1; }"
                                 "QLabel { color: %2; font-family: '%3'; font-size: %4px; }"
                                 "QLineEdit { background: %5; color: %6; border: 1px solid %7; "
                                 "border-radius: %8px; padding: 4px; font-family: '%3'; font-size: %4px; }")
                      .arg(theme::kPanel, theme::kSoft, theme::kTextFamily)
                      .arg(theme::kFieldPx)
                      .arg(theme::kInset, theme::kWhite, theme::kBorder)
                      .arg(theme::kFieldRadius));
    auto* form = new QFormLayout;
    for (const QString& label : labels) {
        auto* field = new QLineEdit(this);
        field->setAccessibleName(label);
        field->setMinimumWidth(260);
        form->addRow(label, field);
        // Appended in label order, which values() relies on.
        fields_.push_back(field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Insert"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in any field inserts, whichever has the focus.
    for (QLineEdit* field : fields_) connect(field, &QLineEdit::returnPressed, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    // The form layout was made without a parent; adding it here hands it to the outer layout,
    // which then owns it.
    layout->addLayout(form);
    layout->addWidget(buttons);
    // first() must not be called on an empty list, which is what no labels would give.
    if (!fields_.isEmpty()) fields_.first()->setFocus();
}

QStringList FillInForm::values() const {
    QStringList values;
    for (const QLineEdit* field : fields_) values << field->text();
    return values;
}

}  // namespace brevix
