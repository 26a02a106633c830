#include "ui/form_keys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>

namespace brevix {

FormKeys::FormKeys(std::function<void()> submit, std::function<void()> clear, QObject* parent)
    : QObject(parent), submit_(std::move(submit)), clear_(std::move(clear)) {}

void FormKeys::watch(QObject* field) {
    field->installEventFilter(this);
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::ControlModifier) {
        submit_();
        return true;
    }
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        clear_();
        return true;
    }
    auto* box = qobject_cast<QPlainTextEdit*>(watched);
    // Tab moves on from the text box, so a tab character is typed with Ctrl+Tab.
    if (box && key->key() == Qt::Key_Tab && mods == Qt::ControlModifier) {
        box->insertPlainText(QStringLiteral("\t"));
        return true;
    }
    // The text box would put U+2028 (a line separator) there, which the data file keeps and most
    // programs do not show as a line break: every line break typed is a line feed.
    if (box && key->matches(QKeySequence::InsertLineSeparator)) {
        box->insertPlainText(QStringLiteral("\n"));
        box->ensureCursorVisible();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brevix
