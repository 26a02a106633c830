/*
 * Fetches the contents of a selection from the program that owns it. Each request names a target
 * format, waits for the owner's reply and then reads the property the reply names, in one go or
 * piece by piece. Text is tried in several formats and decoded by the type that came back; a full
 * copy first asks for the list of formats and then requests them one after another. The waits run
 * the connection's event loop, so calls belong on the thread that uses that connection.
 */
#include "selection_reader.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>

#include "abbreviation/utf8.h"
#include "x_handles.h"

namespace brevix::x11 {

SelectionReader::SelectionReader(SelectionConnection& connection, const Deadlines& deadlines)
    : connection_(connection), deadlines_(deadlines) {}

// The order is the preference: UTF-8 can carry any character, STRING only Latin-1, and TEXT leaves
// the encoding to the owner.
std::vector<Atom> SelectionReader::text_targets() const {
    const SelectionAtoms& atoms = connection_.atoms();
    return {atoms.utf8, XA_STRING, atoms.text};
}

// The type decides, not the target asked for, because a request for TEXT may be answered as
// UTF8_STRING or STRING.
std::optional<std::u32string> SelectionReader::text_of(const SelectionItem& item) const {
    if (item.format != 8) return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size());
    if (item.type == connection_.atoms().utf8 || item.type == connection_.atoms().plain_utf8)
        return utf32_of(bytes);
    if (item.type == XA_STRING) {
        std::u32string text;
        // Latin-1 bytes equal their code points. Without the cast, 0xE9 in a signed char would
        // become 0xFFFFFFE9 instead of U+00E9.
        for (const char byte : bytes) text.push_back(static_cast<unsigned char>(byte));
        return text;
    }
    return std::nullopt;
}

std::u32string SelectionReader::text_among(const std::vector<SelectionItem>& items) const {
    // The targets form the outer loop, so the preferred format wins wherever it stands: with
    // STRING listed before UTF8_STRING, the latter is still taken.
    for (const Atom target : text_targets()) {
        for (const SelectionItem& item : items) {
            if (item.target != target) continue;
            if (auto text = text_of(item)) return *text;
        }
    }
    return {};
}

std::u32string SelectionReader::text(Atom selection, Clock::time_point deadline) {
    for (const Atom target : text_targets()) {
        // The requests share one deadline, so an owner that stays silent on the first leaves no
        // time for the others.
        if (Clock::now() >= deadline) break;
        // An owner that offers no text (an image) refuses the request; the selection stays its own.
        const std::optional<SelectionItem> item = convert(selection, target, deadline);
        if (!item) continue;
        if (auto text = text_of(*item)) return *text;
    }
    return {};
}

bool SelectionReader::read_property(Atom property, SelectionItem& item, Clock::time_point deadline) {
    Display* d = connection_.display();
    const Window window = connection_.window();
    auto read_once = [&](Atom& type, int& format, std::vector<unsigned char>& bytes) {
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length is large enough to take the whole property at once. True deletes it once
        // read, which is also the signal an owner sending in pieces waits for.
        if (XGetWindowProperty(d, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) != Success) {
            return false;
        }
        const XMemory<unsigned char> owned(data);
        if (data) {
            // The count is in units, not bytes: three atoms in format 32 take 24 bytes where a
            // long has 8. Format 0 stands for a missing property and is sized as 8.
            bytes.assign(data, data + count * unit_size(format ? format : 8));
        } else {
            bytes.clear();
        }
        return true;
    };
    std::vector<unsigned char> bytes;
    if (!read_once(item.type, item.format, bytes)) return false;
    if (item.type != connection_.atoms().incr) {
        item.bytes = std::move(bytes);
        return true;
    }
    // Large contents come in pieces: each deletion of the property asks for the next one.
    item.bytes.clear();
    for (;;) {
        const bool arrived = connection_.wait_for(
            [&](const XEvent& event) {
                // Deleting the property raises PropertyNotify too, so only a new value counts as
                // the next piece.
                return event.type == PropertyNotify && event.xproperty.window == window &&
                       event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
            },
            deadline);
        if (!arrived) return false;
        Atom type = None;
        int format = 8;
        if (!read_once(type, format, bytes)) return false;
        // An empty piece ends the transfer: 600 KB sent in steps of 256 KB arrives as 256, 256, 88
        // and then nothing.
        if (bytes.empty()) return true;
        item.type = type;
        item.format = format;
        if (item.bytes.size() + bytes.size() > kMostKept) return false;
        item.bytes.insert(item.bytes.end(), bytes.begin(), bytes.end());
        // Each piece renews the time allowed, so a long transfer goes on while the owner keeps
        // sending, even beyond the caller's deadline.
        deadline = Clock::now() + deadlines_.owner_answer;
    }
}

std::optional<SelectionItem> SelectionReader::convert(Atom selection, Atom target,
                                                      Clock::time_point deadline) {
    Display* d = connection_.display();
    const Window window = connection_.window();
    // Removes what an earlier request may have left, so that old contents are not read as this
    // answer.
    XDeleteProperty(d, window, connection_.atoms().property);
    XConvertSelection(d, selection, target, connection_.atoms().property, window, CurrentTime);
    Atom answered = None;
    const bool replied = connection_.wait_for(
        [&](const XEvent& event) {
            if (event.type != SelectionNotify || event.xselection.requestor != window ||
                event.xselection.selection != selection)
                return false;
            answered = event.xselection.property;
            return true;
        },
        deadline);
    // An owner refuses a format by replying with no property.
    if (!replied || answered == None) return std::nullopt;
    SelectionItem item;
    item.target = target;
    if (!read_property(answered, item, deadline)) return std::nullopt;
    return item;
}

Result<std::vector<SelectionItem>> SelectionReader::contents(Atom selection, const char* name) {
    Display* d = connection_.display();
    const SelectionAtoms& names = connection_.atoms();
    const auto targets = convert(selection, names.targets, Clock::now() + deadlines_.owner_answer);
    if (!targets || targets->format != 32) {
        return fail(std::string("The program that holds the ") + name +
                    " did not say what it holds, so Brevix could not keep a copy.");
    }
    std::vector<Atom> wanted;
    const auto* atoms = reinterpret_cast<const long*>(targets->bytes.data());
    // Xlib stores format 32 as longs, so with 8-byte longs a list of 40 bytes holds 5 targets.
    const std::size_t count = targets->bytes.size() / sizeof(long);
    // Most of these ask the owner to do something, such as deleting the selected text, so
    // requesting them merely to make a copy could change the user's data.
    const char* skipped[] = {"DELETE", "INSERT_SELECTION", "INSERT_PROPERTY", "SAVE_TARGETS", "ATOM_PAIR"};
    Atom skipped_atoms[5] = {};
    XInternAtoms(d, const_cast<char**>(skipped), 5, False, skipped_atoms);
    for (std::size_t i = 0; i < count; ++i) {
        const Atom atom = static_cast<Atom>(atoms[i]);
        if (atom == None || atom == names.targets || atom == names.multiple || atom == names.timestamp)
            continue;
        if (std::find(std::begin(skipped_atoms), std::end(skipped_atoms), atom) != std::end(skipped_atoms))
            continue;
        // A format listed twice is fetched once, and the owner's order is kept.
        if (std::find(wanted.begin(), wanted.end(), atom) == wanted.end()) wanted.push_back(atom);
    }
    std::vector<SelectionItem> items;
    std::size_t total = 0;
    for (Atom target : wanted) {
        // An owner may refuse some formats it lists; the others are kept.
        auto item = convert(selection, target, Clock::now() + deadlines_.owner_answer);
        if (!item) continue;
        total += item->bytes.size();
        // The limit applies to the formats together: 40 MiB and then 30 MiB exceed the 64 MiB, and
        // the whole copy fails rather than being kept in part.
        if (total > kMostKept)
            return fail(std::string("The ") + name + " holds more than Brevix can keep a copy of.");
        items.push_back(std::move(*item));
    }
    return items;
}

}  // namespace brevix::x11
