#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "deadlines.h"
#include "selection_connection.h"
#include "selection_item.h"

namespace brevix::x11 {

// Reads what another program holds in a selection: the formats it offers and their contents.
class SelectionReader final {
public:
    using Clock = std::chrono::steady_clock;

    SelectionReader(SelectionConnection& connection, const Deadlines& deadlines);

    // Every format the owner of `selection` offers, with its contents; `name` names the selection in
    // the failure.
    Result<std::vector<SelectionItem>> contents(Atom selection, const char* name);
    // The selection's contents in `target`, asked of its owner until `deadline`.
    std::optional<SelectionItem> convert(Atom selection, Atom target, Clock::time_point deadline);
    // The text the owner of `selection` offers, asked until `deadline`; empty when it offers none.
    std::u32string text(Atom selection, Clock::time_point deadline);
    // The first text among `items`, in the order text is asked for; empty when there is none.
    std::u32string text_among(const std::vector<SelectionItem>& items) const;

private:
    // The text of `item` by its type; nothing for a type that is not text.
    std::optional<std::u32string> text_of(const SelectionItem& item) const;
    bool read_property(Atom property, SelectionItem& item, Clock::time_point deadline);
    std::vector<Atom> text_targets() const;

    SelectionConnection& connection_;
    const Deadlines& deadlines_;
};

}  // namespace brevix::x11
