/*
 * Ties the grabs of the X server and of the keyboard to the lifetime of an object: constructors
 * ask, destructors release and then flush, since a release left in Xlib's output buffer would keep
 * other clients waiting.
 */
#include "x_grabs.h"

namespace brevix::x11 {

ServerGrab::ServerGrab(Display* display) : display_(display) {
    XGrabServer(display_);
}

ServerGrab::~ServerGrab() {
    XUngrabServer(display_);
    XFlush(display_);
}

KeyboardGrab::KeyboardGrab(Display* display) : display_(display) {
    held_ = take();
}

KeyboardGrab::~KeyboardGrab() {
    if (held_) let_go();
    XFlush(display_);
}

bool KeyboardGrab::take() {
    return XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                         CurrentTime) == GrabSuccess;
}

void KeyboardGrab::let_go() {
    if (!held_) return;
    XUngrabKeyboard(display_, CurrentTime);
    held_ = false;
}

void KeyboardGrab::take_again() {
    held_ = take();
}

}  // namespace brevix::x11
