#pragma once
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "service.h"

namespace brevix {

// What a backend does when a registered word has been typed and ended: press Backspace `erase` times
// (the shortcut and the ending key), then type `text` (the replacement followed by the ending key),
// then call `report` once.
struct Fire {
    std::size_t erase = 0;
    std::u32string text;
    AbbreviationService::Report report;
};

// Platform-neutral owner of the typed-word buffer. Backends feed it the characters the user types and
// the events that break a word; it decides when a registered word fires. Safe to use from the UI thread
// (registrations) and a backend thread (typing) at once.
class Matcher final {
public:
    void add(std::u32string shortcut, AbbreviationService::Replacement text,
             AbbreviationService::Report report);
    void clear();

    // A character the user typed. '\t', '\n' (Enter) and ' ' end a word; when the word before the ending
    // key is a registered shortcut, the result says what to erase and type.
    std::optional<Fire> type(char32_t ch);
    void backspace();
    // A mouse click, a change of focus, a navigation key, a chord with Ctrl, Alt or Super.
    void reset();

private:
    struct Entry {
        AbbreviationService::Replacement text;
        AbbreviationService::Report report;
    };
    std::mutex mutex_;
    std::unordered_map<std::u32string, Entry> entries_;
    std::u32string word_;
};

}  // namespace brevix
