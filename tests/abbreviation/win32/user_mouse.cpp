/*
 * Clicks by moving the real cursor and injecting a button press and release.
 */
#include "user_mouse.h"

namespace brevix::win32::testing {

bool click_on(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    // No coordinates are given, so the click lands where SetCursorPos left the cursor.
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

}  // namespace brevix::win32::testing
