#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

namespace brevix {

// Which keys end a shortcut and make it expand: Space, Tab and Enter unless set otherwise, and the
// punctuation marks . , ; : ! ? when asked for. A white-space key that does not still ends the word;
// a punctuation mark that does not end a shortcut is part of the word, as in "e.g.".
struct EndingKeySet {
    bool space = true;
    bool tab = true;
    bool enter = true;
    bool punctuation = false;

    // Every key: what narrows nothing.
    static constexpr EndingKeySet any() { return {true, true, true, true}; }
    static constexpr bool is_punctuation(char32_t ch) {
        return ch == U'.' || ch == U',' || ch == U';' || ch == U':' || ch == U'!' || ch == U'?';
    }
    // Whether `ch` (' ', '\t', '\n' for Enter, or a punctuation mark) ends a shortcut.
    bool ends(char32_t ch) const {
        return (ch == U' ' && space) || (ch == U'\t' && tab) || (ch == U'\n' && enter) ||
               (punctuation && is_punctuation(ch));
    }
    // The keys both sets let end a shortcut.
    EndingKeySet narrowed(const EndingKeySet& other) const {
        return {space && other.space, tab && other.tab, enter && other.enter,
                punctuation && other.punctuation};
    }
    friend bool operator==(const EndingKeySet&, const EndingKeySet&) = default;
};

// Marks a replacement text may hold, which the backend acts on as it puts the text in. Both are
// Unicode noncharacters, which no text a user types or keeps holds.
inline constexpr char32_t kCaretMark = U'\uFDD0';      // the caret is left here once the text is in
inline constexpr char32_t kClipboardMark = U'\uFDD1';  // the clipboard's text at that moment goes here

// What stands before the caret that an insertion takes out first: a shortcut as the user typed it,
// with its ending key.
struct TypedWord {
    std::size_t erase = 0;  // characters
    // The same characters in UTF-8 bytes, for protocols that delete text by bytes.
    std::size_t erase_utf8_bytes = 0;
    std::u32string typed;
};

// A system-wide keyboard watcher that replaces registered words as they are typed.
// Implementations call `on_expanded` on their own thread and never see their own output as typing.
class AbbreviationService {
public:
    using Report = std::function<void()>;
    // Evaluated at the moment of each expansion, so date and time variables are those of that moment.
    using Replacement = std::function<std::u32string()>;
    // A problem met while running, such as text that could not be typed into the focused program.
    using Problem = std::function<void(const std::string& description)>;

    virtual ~AbbreviationService() = default;

    // A shortcut whose text needs the user first (fields to fill in): when it fires nothing is typed
    // and `ask` is called on the service's thread with the typed word, which stays as it is; the
    // caller later inserts the text in its place (`insert`), or never.
    using Ask = std::function<void(TypedWord typed)>;

    // Text put into the focused program outside the typing of a shortcut.
    struct Insertion {
        std::u32string text;  // as it goes in, ending key included; may hold the marks above
        TypedWord replaces;   // nothing for a text picked from the picker
        Report on_done;       // once the text is in; an insertion that fails reports a problem
    };

    // Starts watching the keyboard. Starting a running service succeeds at once.
    // A failure says why in words a user can read.
    virtual Result<> start() = 0;
    virtual void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) = 0;
    virtual void register_asking(std::u32string shortcut, Ask ask) = 0;
    // Takes away what `shortcut` was registered with, so that another text may be registered for it;
    // nothing when it has no registration.
    virtual void remove_abbreviation(const std::u32string& shortcut) = 0;
    virtual void remove_all() = 0;
    // Puts a text into the program that has the focus, the way an expansion does (the same choice
    // of typing or pasting, the same rules), on the service's thread. It works whether or not the
    // keyboard is watched. A refusal says why at once; a failure later goes to the problem report.
    virtual Result<> insert(Insertion insertion) {
        (void)insertion;
        return fail("Brevix cannot put text into programs on this desktop.");
    }
    // Backspace as the very next key after an expansion takes its text out again and types the
    // shortcut back (without its ending key); `on_undone` is then called on the service's thread.
    // Off unless set.
    virtual void set_undo(bool on, Report on_undone) {
        (void)on;
        (void)on_undone;
    }
    // Stops watching the keyboard and drops every registration; a later `start` watches anew.
    // Backends that can release the keyboard override this; the default only drops registrations.
    virtual void stop() { remove_all(); }
    // Called on the service's own thread; the default ignores problems.
    virtual void set_problem_report(Problem report) { (void)report; }
    // A plain file of per-program rules that the user may keep; read at each start. Backends without
    // such rules ignore it.
    virtual void set_app_rules_file(const std::string& path) { (void)path; }
    // True for a backend that types into native Wayland programs (not only those on XWayland).
    virtual bool reaches_wayland_programs() const { return false; }
    // The keys that end a shortcut in every program (Space, Tab and Enter unless set); a program's own
    // rule may narrow them further.
    virtual void set_ending_keys(EndingKeySet keys) { (void)keys; }
};

// The backend that fits this machine, picked at run time where there is a choice.
std::unique_ptr<AbbreviationService> make_abbreviation_service();
// The backend that types into native Wayland programs, where the platform has one and WAYLAND_DISPLAY
// is set; else nothing. Its start says what the compositor lacks, if anything.
std::unique_ptr<AbbreviationService> make_wayland_abbreviation_service();

}  // namespace brevix
