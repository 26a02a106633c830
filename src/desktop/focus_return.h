#pragma once
#include <QPoint>
#include <memory>
#include <optional>

namespace brevix {

// Remembers which window had the keyboard focus when the picker (or a form) opened, and gives the focus
// back to it when that closes, so that what is then inserted lands where the caret was.
class FocusReturn {
public:
    virtual ~FocusReturn() = default;
    virtual void remember() = 0;
    // Gives the focus back and returns once that window has it (or after a short timeout, returning
    // false; also false when nothing was remembered or the window is gone).
    virtual bool give_back() = 0;
    // The bottom-left corner of the remembered window's caret in the system's screen coordinates
    // (physical pixels on Windows), when the system says; nullopt when it does not.
    virtual std::optional<QPoint> caret() const = 0;
};

// The platform's focus return.
std::unique_ptr<FocusReturn> make_focus_return();

}  // namespace brevix
