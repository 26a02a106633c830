#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service.h"

namespace brevix {

// What a backend does when a registered word has been typed and ended: press Backspace `erase` times
// (the shortcut and the ending key), then type `text` (the replacement followed by the ending key),
// then call `report` once.
struct Fire {
    std::size_t erase = 0;
    // The same characters in UTF-8 bytes, for protocols that delete text by bytes.
    std::size_t erase_utf8_bytes = 0;
    std::u32string text;
    // The shortcut as it was typed, with its ending key: what `erase` takes away, to be typed back
    // should the text not arrive.
    std::u32string typed;
    AbbreviationService::Report report;
    // Set for a shortcut that asks the user first: nothing is to be erased or typed now; the backend
    // hands the typed word to it instead.
    AbbreviationService::Ask ask;
    // The registrations this came from; see Matcher::is_current.
    std::uint64_t generation = 0;
};

// Platform-neutral owner of the typed-word buffer. Backends feed it the characters the user types and
// the events that break a word; it decides when a registered word fires. Safe to use from the UI thread
// (registrations) and a backend thread (typing) at once. The rules are in docs/trigger-rules.md.
//
// Typed keys are private: the matcher keeps only as many of them as the longest registered shortcut
// needs, plus the white space before it and a few for Backspace, and overwrites whatever it drops or
// forgets.
class Matcher final {
public:
    Matcher() = default;
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;
    ~Matcher();

    // The first registration of a shortcut wins; later ones with the same shortcut are ignored.
    void add(std::u32string shortcut, AbbreviationService::Replacement text,
             AbbreviationService::Report report);
    // A shortcut whose fire carries `ask` and no text; the same first-wins rule holds.
    void add_asking(std::u32string shortcut, AbbreviationService::Ask ask);
    void clear();

    // A character the user typed. '\t', '\n' (Enter) and ' ' end a word; when the word before the ending
    // key is a registered shortcut and `ends` (narrowed by set_ending_keys) lets that key end it, the
    // result says what to erase and type. The replacement is evaluated here, without holding the
    // registrations' lock.
    std::optional<Fire> type(char32_t ch, EndingKeySet ends = EndingKeySet::any());
    void backspace();
    // A mouse click, a change of focus, a navigation key, a chord with Ctrl, Alt or Super.
    void reset();
    // What stands before the caret is not known (keys went to another program's grab, or were typed
    // before the matcher saw them): the word being typed does not expand, the one after white space or
    // a break does.
    void lose_track();
    // The keys that end a shortcut everywhere; `type` narrows them per call.
    void set_ending_keys(EndingKeySet ends);
    EndingKeySet ending_keys() const;

    // False once `clear` has run after `fire` was made: a backend that performs a fire later (on the
    // ending key's release) drops it, so nothing expands after the registrations were removed.
    bool is_current(const Fire& fire) const;

private:
    struct Entry {
        AbbreviationService::Replacement text;
        AbbreviationService::Report report;
        AbbreviationService::Ask ask;
    };
    enum class Form { kExact, kCapitalized, kUpper };
    struct Found {
        Entry entry;
        Form form;
        std::uint64_t generation;
    };

    // Finds entries by a view into the typed history, so the word is never copied.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::u32string_view word) const noexcept;
    };

    // The length of the longest registered shortcut; 0 when nothing is registered.
    std::size_t longest() const;
    std::optional<Found> find(std::u32string_view word) const;
    std::u32string_view current_word() const;
    void add_entry(std::u32string shortcut, Entry entry);
    void push(char32_t ch);
    void trim_history(std::size_t keep);
    void forget_history();

    using Entries = std::unordered_map<std::u32string, Entry, WordHash, std::equal_to<>>;
    mutable std::mutex entries_mutex_;
    Entries entries_;
    // What clear() took away, freed a few entries with each one added.
    std::vector<Entries> cleared_;
    std::size_t max_length_ = 0;
    std::uint64_t generation_ = 0;

    mutable std::mutex buffer_mutex_;
    EndingKeySet ending_keys_;
    // What is believed to stand before the caret since the last break, newest last: at most the longest
    // shortcut, one character before it and the Backspace slack. Never reallocated without overwriting
    // the old buffer.
    std::u32string history_;
    // Where the word being typed starts in history_.
    std::size_t word_start_ = 0;
    // Whether the start of history_ is known to be a word boundary (a break, or the start of text);
    // false after the history was cut short or Backspace went past its start.
    bool start_is_boundary_ = true;
};

}  // namespace brevix
