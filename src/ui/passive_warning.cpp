/*
 * Shows a warning box without blocking the caller, unless a visible box directly under the same
 * parent already has that text.
 */
#include "ui/passive_warning.h"

#include <QMessageBox>
#include <QWidget>

namespace brevix {

void show_passive_warning(QWidget* parent, const QString& title, const QString& text) {
    // The parent must not be null, as its children are searched.
    for (QMessageBox* open : parent->findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A closed box can remain a child until its deletion is handled, so a hidden one must not
        // suppress a new warning.
        if (open->isVisible() && open->text() == text) return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

}  // namespace brevix
