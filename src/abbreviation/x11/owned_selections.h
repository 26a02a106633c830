#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "deadlines.h"
#include "paste_session.h"
#include "selection_connection.h"
#include "selection_item.h"

namespace brevix::x11 {

// What Brevix owns of the CLIPBOARD (0) and PRIMARY (1) selections, and the answers to the programs
// that ask for it, large items in pieces. While watched, it notes what the requests were for.
class OwnedSelections final {
public:
    using Clock = std::chrono::steady_clock;

    // `lost` is told the index of a selection another program took from Brevix.
    OwnedSelections(SelectionConnection& connection, const Deadlines& deadlines,
                    std::function<void(int)> lost);

    bool ours(int index) const { return held_[index].ours; }
    const std::vector<SelectionItem>& items(int index) const { return held_[index].items; }
    // Owns the selection with `items` from `time` on.
    void own(int index, std::vector<SelectionItem> items, Time time);
    // Leaves the selection without an owner.
    void disown(int index, Time time);
    // Asks a clipboard manager, if there is one, to copy what Brevix holds of the clipboard.
    void hand_over();

    // Answers the requests and notes when another program takes a selection.
    void handle(const XEvent& event);
    // Drops the transfers whose requestor stopped fetching; the deadline of the next one left.
    std::optional<Clock::time_point> expire_transfers();

    // While watching, the requests for the selections are noted in `seen`.
    void watch(bool watching) { watching_ = watching; }
    bool watching() const { return watching_; }
    const Served& seen() const { return seen_; }
    void forget_fetch() { seen_.fetched = false; }
    void forget_other_format() { seen_.other_format_asked = false; }
    void forget_formats_query() { seen_.formats_asked = false; }

private:
    struct Held {
        bool ours = false;
        Time since = CurrentTime;
        std::vector<SelectionItem> items;
    };
    struct Transfer {
        Window requestor = None;
        Atom property = None;
        SelectionItem item;
        std::size_t offset = 0;
        Clock::time_point deadline;
    };

    void answer(const XSelectionRequestEvent& request);
    bool write_item(Window requestor, Atom property, const SelectionItem& item);
    void continue_transfer(const XPropertyEvent& event);

    SelectionConnection& connection_;
    const Deadlines& deadlines_;
    std::function<void(int)> lost_;
    Held held_[2];
    std::vector<Transfer> transfers_;
    bool watching_ = false;
    Served seen_;
};

}  // namespace brevix::x11
