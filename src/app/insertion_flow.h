#pragma once
#include <QString>
#include <functional>

#include "abbreviation/service.h"
#include "expansion/variables.h"

class QWidget;

namespace brevix {

class Dialogs;
class FocusReturn;
struct PickerItem;

// Texts put in outside the typing of a plain shortcut: a text with fields, asked in a form first, and
// a text chosen in the picker. Each goes in as an expansion would (variables filled, the ending key
// after it) and is counted once it is in.
class InsertionFlow final {
public:
    using Counted = std::function<void()>;

    // `focus` (may be null) is given back to the program a form took it from.
    InsertionFlow(QWidget& window, AbbreviationService& service, Dialogs& dialogs,
                  std::function<Moment()> clock, FocusReturn* focus, Counted counted);

    // The form of a text with fields, as its shortcut `typed` fired; its text replaces what was typed.
    void ask_fill_in(const QString& shortcut, const QString& text, const TypedWord& typed);
    void insert_picked(const PickerItem& item);

private:
    // Puts `text` (variables still in it) in place of `typed` (nothing for a picked text).
    void insert_text(const QString& text, const TypedWord& typed);

    QWidget& window_;
    AbbreviationService& service_;
    Dialogs& dialogs_;
    std::function<Moment()> clock_;
    FocusReturn* focus_;
    Counted counted_;
};

}  // namespace brevix
