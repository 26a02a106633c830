#pragma once

namespace brevix {

// Keeps the C library's allocator from stalling the window after a large store changes. Called once,
// first thing, before any thread starts.
void tune_allocator();

}  // namespace brevix
