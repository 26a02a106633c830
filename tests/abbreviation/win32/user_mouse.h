#pragma once
#include <windows.h>

namespace brevix::win32::testing {

// A left click in the middle of `window`, as another program would send it; false when Windows took
// fewer events.
bool click_on(HWND window);

}  // namespace brevix::win32::testing
