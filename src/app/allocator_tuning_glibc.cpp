#include <malloc.h>

#include "app/allocator_tuning.h"

namespace brevix {

void tune_allocator() {
    // Every change of a large store frees some hundred thousand small blocks (the registrations made
    // again). glibc keeps them in its fast bins and merges all of them at once the next time a large
    // block is freed, on whichever thread does so: the UI thread stalled some 60 ms at 200,000
    // shortcuts. Without fast bins each thread's cache still serves small blocks as quickly.
    mallopt(M_MXFAST, 0);
}

}  // namespace brevix
