/*
 * Tells key releases from presses by the hook's LLKHF_UP flag.
 */
#include "key_event.h"

#include <windows.h>

namespace brevix::win32 {

bool KeyEvent::is_up() const {
    return (flags & LLKHF_UP) != 0;
}

}  // namespace brevix::win32
