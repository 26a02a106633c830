/*
 * Answers other programs' requests for two selections from the items kept in `held_`. Events come
 * in through `handle`: a request gets its reply at once, while an item too large for one property
 * is queued in `transfers_` and moves on piece by piece as the requestor deletes what it has read.
 * The caller has to keep passing events in for that, and to call `expire_transfers` so that
 * stalled transfers are dropped.
 */
#include "owned_selections.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <utility>

namespace brevix::x11 {

// Connection and deadlines are kept by reference, so both must outlive this object.
OwnedSelections::OwnedSelections(SelectionConnection& connection, const Deadlines& deadlines,
                                 std::function<void(int)> lost)
    : connection_(connection), deadlines_(deadlines), lost_(std::move(lost)) {}

// `index` must be 0 or 1: it goes into `held_` and the atoms unchecked. `time` is kept too,
// because a TIMESTAMP request is answered with it.
void OwnedSelections::own(int index, std::vector<SelectionItem> items, Time time) {
    held_[index] = Held{true, time, std::move(items)};
    XSetSelectionOwner(connection_.display(), connection_.atoms().selections[index], connection_.window(),
                       time);
}

void OwnedSelections::disown(int index, Time time) {
    held_[index] = Held{};
    XSetSelectionOwner(connection_.display(), connection_.atoms().selections[index], None, time);
}

void OwnedSelections::hand_over() {
    if (!held_[0].ours || held_[0].items.empty()) return;
    Display* d = connection_.display();
    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    // With no manager running there is no one to copy the items, so no time is spent waiting.
    if (XGetSelectionOwner(d, manager) == None) return;
    const Atom save_targets = XInternAtom(d, "SAVE_TARGETS", False);
    XConvertSelection(d, manager, save_targets, connection_.atoms().property, connection_.window(),
                      CurrentTime);
    // The manager fetches every format, then answers.
    connection_.wait_for(
        [&](const XEvent& event) {
            // Only the selection is compared, so a refusal, which comes with property None, ends
            // the wait just as a success does.
            return event.type == SelectionNotify && event.xselection.selection == manager;
        },
        Clock::now() + deadlines_.hand_over);
}

void OwnedSelections::handle(const XEvent& event) {
    switch (event.type) {
        case SelectionRequest:
            answer(event.xselectionrequest);
            break;
        case SelectionClear: {
            const int index = connection_.atoms().index_of(event.xselectionclear.selection);
            if (index < 0 || event.xselectionclear.window != connection_.window()) break;
            // Cleared before the callback runs, so `ours` is already false for whatever `lost_`
            // calls.
            held_[index] = Held{};
            lost_(index);
            break;
        }
        case PropertyNotify:
            // A requestor deletes the property once it has read it, which is the signal for the
            // next piece. Deletions on our own window have nothing to do with transfers to others.
            if (event.xproperty.state == PropertyDelete && event.xproperty.window != connection_.window())
                continue_transfer(event.xproperty);
            break;
        default:
            break;
    }
}

std::optional<OwnedSelections::Clock::time_point> OwnedSelections::expire_transfers() {
    const auto now = Clock::now();
    std::erase_if(transfers_, [&](const Transfer& t) { return t.deadline <= now; });
    std::optional<Clock::time_point> next;
    for (const auto& transfer : transfers_) {
        if (!next || transfer.deadline < *next) next = transfer.deadline;
    }
    return next;
}

bool OwnedSelections::write_item(Window requestor, Atom property, const SelectionItem& item) {
    Display* d = connection_.display();
    const std::size_t unit = unit_size(item.format);
    if (item.bytes.size() > connection_.max_chunk()) {
        // Property changes on the requestor's window must be selected before the INCR property is
        // written, or its deletion could be missed and the transfer would never start.
        XSelectInput(d, requestor, PropertyChangeMask);
        const long size = static_cast<long>(item.bytes.size());
        XChangeProperty(d, requestor, property, connection_.atoms().incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        // The transfer holds its own copy of the item, so it can finish even if the selection is
        // lost or given new items meanwhile.
        transfers_.push_back({requestor, property, item, 0, Clock::now() + deadlines_.transfer});
        return true;
    }
    // The length is counted in elements, not bytes: with a unit of 2, 10 bytes go out as 5.
    XChangeProperty(d, requestor, property, item.type, item.format, PropModeReplace, item.bytes.data(),
                    static_cast<int>(item.bytes.size() / unit));
    return true;
}

void OwnedSelections::continue_transfer(const XPropertyEvent& event) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (it == transfers_.end()) return;
    Display* d = connection_.display();
    const std::size_t unit = unit_size(it->item.format);
    const std::size_t left = it->item.bytes.size() - it->offset;
    // Rounded down to whole elements. With a limit of 10 and a unit of 4, a piece is at most 8
    // bytes, so 20 bytes go as 8, 8 and 4.
    const std::size_t chunk = std::min(left, connection_.max_chunk() / unit * unit);
    XChangeProperty(d, it->requestor, it->property, it->item.type, it->item.format, PropModeAppend,
                    it->item.bytes.data() + it->offset, static_cast<int>(chunk / unit));
    // Nothing was left, so the write above had length zero, which tells the requestor that the
    // item is complete. The transfer therefore ends one deletion after its last data.
    if (chunk == 0) {
        XSelectInput(d, it->requestor, NoEventMask);
        transfers_.erase(it);
        return;
    }
    it->offset += chunk;
    // Each piece renews the deadline: a slow requestor is kept as long as it goes on fetching.
    it->deadline = Clock::now() + deadlines_.transfer;
}

void OwnedSelections::answer(const XSelectionRequestEvent& request) {
    Display* d = connection_.display();
    const SelectionAtoms& atoms = connection_.atoms();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None means refused; it stays so unless a branch below has written the property.
    reply.property = None;
    // Clients older than the conventions leave the property out.
    const Atom property = request.property == None ? request.target : request.property;
    const int index = atoms.index_of(request.selection);
    if (index >= 0 && held_[index].ours && request.owner == connection_.window()) {
        const Held& held = held_[index];
        if (request.target == atoms.targets) {
            if (watching_) seen_.formats_asked = true;
            // Xlib takes format 32 data as an array of long, whatever the size of long.
            std::vector<long> targets{static_cast<long>(atoms.targets), static_cast<long>(atoms.timestamp)};
            for (const auto& item : held.items) targets.push_back(static_cast<long>(item.target));
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets.data()),
                            static_cast<int>(targets.size()));
            reply.property = property;
        } else if (request.target == atoms.timestamp) {
            const long since = static_cast<long>(held.since);
            XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&since), 1);
            reply.property = property;
        } else {
            bool held_target = false;
            for (const auto& item : held.items) {
                if (item.target != request.target) continue;
                held_target = true;
                if (write_item(request.requestor, property, item)) reply.property = property;
                // Reading the password hint alone does not show that the text was pasted, so it is
                // not a fetch.
                if (watching_ && item.target != atoms.password_hint) seen_.fetched = true;
                break;
            }
            if (watching_ && !held_target && request.target != atoms.multiple)
                seen_.other_format_asked = true;
        }
    }
    // Noted for refused requests too, and whether or not anyone is watching.
    seen_.last_request = Clock::now();
    // Sent after the property is written, because the requestor reads it as soon as this event
    // arrives.
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
}

}  // namespace brevix::x11
