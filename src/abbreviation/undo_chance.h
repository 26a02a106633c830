#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brevix {

// Overwrites a text the user typed, spare capacity included, before it is let go.
void overwrite_typed(std::u32string& text);

// The one chance to take an expansion back: Backspace as the very next key after the text went in.
// It keeps only the shortcut to type back, and overwrites it when the chance ends.
class UndoChance final {
public:
    // Where the user's Backspace goes: on to the program, which has taken one character before the
    // caret already (X11 sees keys after they went in), or held back by the backend (Windows' hook).
    enum class Backspace { kDelivered, kHeld };
    // What the next key is, for the chance.
    enum class Key {
        kPlainBackspace,  // Backspace without Shift, Ctrl, Alt or Super
        kModifier,        // a modifier alone, which changes nothing yet
        kOther,
    };
    // What takes the text out again once the user's own Backspace has deleted one character of it.
    struct TakeBack {
        TakeBack() = default;
        TakeBack(TakeBack&&) = default;
        TakeBack& operator=(TakeBack&&) = default;
        ~TakeBack();
        std::size_t backspaces = 0;  // what is left of the text before the caret
        std::size_t deletes = 0;     // the text after the caret
        std::u32string type_back;    // the shortcut as typed, without its ending key
    };

    explicit UndoChance(Backspace backspace = Backspace::kDelivered) : backspace_(backspace) {}
    UndoChance(const UndoChance&) = delete;
    UndoChance& operator=(const UndoChance&) = delete;
    ~UndoChance() { end(); }

    // A text just went in where `typed` (the shortcut with its ending key) stood, the caret
    // `caret_back` characters before its end. Without a typed shortcut there is nothing to give back;
    // with the caret before the whole text, a delivered Backspace deleted a character that is not the
    // text's.
    void offer(std::u32string_view text, std::size_t caret_back, std::u32string_view typed);
    // The next key: a plain Backspace takes the offered text back; any key but a modifier ends the
    // chance.
    std::optional<TakeBack> on_key(Key key);
    // A click, a focus change, another insertion.
    void end();
    bool open() const { return open_; }

private:
    Backspace backspace_;
    bool open_ = false;
    std::size_t before_caret_ = 0;
    std::size_t after_caret_ = 0;
    std::u32string type_back_;
};

}  // namespace brevix
