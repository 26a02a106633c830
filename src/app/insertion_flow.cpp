/*
 * Turns a text into an insertion for the abbreviation service, first asking for field values in a
 * form when the text has fields. Unless the form is cancelled, both public methods end in
 * insert_text, where an empty TypedWord means that nothing typed is to be replaced. Variables are
 * expanded last, on the text with the answers already in it.
 */
#include "app/insertion_flow.h"

#include <map>
#include <vector>

#include "desktop/focus_return.h"
#include "expansion/fill_in.h"
#include "picker/picker_index.h"
#include "ui/dialogs.h"
#include "ui/passive_warning.h"

namespace brevix {

namespace {

const QString kTitle = QStringLiteral("Brevix");

}  // namespace

InsertionFlow::InsertionFlow(QWidget& window, AbbreviationService& service, Dialogs& dialogs,
                             std::function<Moment()> clock, FocusReturn* focus, Counted counted)
    : window_(window),
      service_(service),
      dialogs_(dialogs),
      clock_(std::move(clock)),
      focus_(focus),
      counted_(std::move(counted)) {}

void InsertionFlow::ask_fill_in(const QString& shortcut, const QString& text, const TypedWord& typed) {
    const std::u32string source = text.toStdU32String();
    const std::vector<std::u32string> labels = fill_in_labels(source);
    QStringList asked;
    for (const std::u32string& label : labels) asked << QString::fromStdU32String(label);
    // The form takes the focus from the program the shortcut was typed in; it gets it back either way.
    if (focus_) focus_->remember();
    const std::optional<QStringList> answers = dialogs_.fill_in(nullptr, asked, shortcut);
    if (focus_) focus_->give_back();
    // Escape: the shortcut stays as it was typed.
    if (!answers || answers->size() != asked.size()) return;
    // Labels and answers share one order, and the size check above keeps the index in range:
    // labels {item, count} with answers {pen, 3} give item=pen and count=3.
    std::map<std::u32string, std::u32string> values;
    for (std::size_t i = 0; i < labels.size(); ++i)
        values[labels[i]] = (*answers)[static_cast<qsizetype>(i)].toStdU32String();
    insert_text(QString::fromStdU32String(fill_in_fields(source, values)), typed);
}

void InsertionFlow::insert_picked(const PickerItem& item) {
    if (!fill_in_labels(item.text.toStdU32String()).empty()) {
        ask_fill_in(item.shortcut, item.text, TypedWord{});
        return;
    }
    insert_text(item.text, TypedWord{});
}

// If typed.typed is "brb" and a space, "be right back" gets that space at its end; an empty one
// adds nothing, and back() is not called on it.
void InsertionFlow::insert_text(const QString& text, const TypedWord& typed) {
    AbbreviationService::Insertion insertion;
    // The clock is read only now, after any form has closed, so the time is that of the insertion.
    insertion.text = expand_variables(text.toStdU32String(), clock_());
    // The ending key stays after the text, as with any expansion.
    if (!typed.typed.empty()) insertion.text.push_back(typed.typed.back());
    insertion.replaces = typed;
    // Copied, not moved, because later insertions need the callback too.
    insertion.on_done = counted_;
    if (Result<> inserted = service_.insert(std::move(insertion)); !inserted)
        show_passive_warning(&window_, kTitle, QString::fromStdString(inserted.error()));
}

}  // namespace brevix
