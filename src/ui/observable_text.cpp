/*
 * Holds a text and emits changed when set_text gives it a different one; setting an equal text
 * does nothing.
 */
#include "ui/observable_text.h"

namespace brevix {

void ObservableText::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit changed(text_);
}

}  // namespace brevix
