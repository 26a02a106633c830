#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brevix {

// A replacement as a backend puts it in, its marks (service.h) resolved.
struct PlacedText {
    // Without the marks; the clipboard's text where its mark stood.
    std::u32string text;
    // How many characters the caret goes back once the text is in: those after the caret mark, a
    // line break ("\n" or "\r\n") counting as one. Zero without a caret mark.
    std::size_t caret_back = 0;
};

// Characters the caret passes over in `text`, a line break ("\n" or "\r\n") being one step, as
// Backspace, Delete and the arrow keys take it.
std::size_t caret_steps(std::u32string_view text);

// `clipboard` is asked once, and only when the text holds the clipboard mark; a clipboard that holds
// no text (a picture, nothing) gives an empty one. A second caret mark is dropped: the caret can stand
// in one place only. The clipboard's own text is taken as it is, marks and all, but never as marks.
PlacedText place_marks(std::u32string_view text, const std::function<std::u32string()>& clipboard);

}  // namespace brevix
