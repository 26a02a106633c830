#pragma once
#include <X11/Xlib.h>

#include <string>

namespace brevix::x11 {

// Catches the X errors of the requests one connection makes while the trap lives, so that a failure
// is handled where it happens. Errors of connections outside a trap go to the handler that was in
// place before, as if Brevix were not there; errors of a trapped connection never end the process.
class XErrorTrap final {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();

    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has handled every request so far; true when one of them failed.
    bool failed();
    // The first failure, in words, such as "BadValue in X_ChangeKeyboardMapping".
    std::string description() const;

private:
    Display* display_;
    XErrorTrap* outer_ = nullptr;
    bool failed_ = false;
    unsigned char error_code_ = 0;
    unsigned char request_code_ = 0;
    friend int route_x_error(Display*, XErrorEvent*);
};

}  // namespace brevix::x11
