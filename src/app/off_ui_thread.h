#pragma once
#include <functional>

namespace brevix {

// Runs `work` on a worker thread while the UI thread's event loop goes on, so the window repaints;
// clicks and keys wait until it is done, so nothing else starts meanwhile. `work` touches no UI object.
// False when the application quit meanwhile (the work is still finished first).
bool run_off_ui_thread(const std::function<void()>& work);

}  // namespace brevix
