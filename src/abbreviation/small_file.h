#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"

namespace brevix {

// Reads a whole regular file of at most `limit` bytes, for small files the user keeps beside the
// data (the per-program rules). A FIFO, a device, a socket or a folder is refused at once, never
// waited on, and so is a file that is, or grows, larger than `limit`. A file that does not exist is
// no failure: nothing is returned.
Result<std::optional<std::string>> read_small_file(const std::string& path, std::size_t limit);

}  // namespace brevix
