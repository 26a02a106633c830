#pragma once
#include <X11/Xlib.h>

namespace brevix::x11 {

// Holds the whole X server for Brevix's connection while it lives: other clients wait meanwhile.
class ServerGrab final {
public:
    explicit ServerGrab(Display* display);
    ~ServerGrab();

    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* display_;
};

// Brevix's grab of the keyboard: the keys typed while it is held reach Brevix alone. It is let go
// when it ends, whatever ends it.
class KeyboardGrab final {
public:
    // Tries to take the keyboard; held() says whether it could (another client may hold it).
    explicit KeyboardGrab(Display* display);
    ~KeyboardGrab();

    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    bool held() const { return held_; }
    // Lets go of the keyboard; take_again() takes it back after a let_go().
    void let_go();
    void take_again();

private:
    bool take();

    Display* display_;
    bool held_ = false;
};

}  // namespace brevix::x11
