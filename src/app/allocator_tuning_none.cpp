#include "app/allocator_tuning.h"

namespace brevix {

void tune_allocator() {}

}  // namespace brevix
