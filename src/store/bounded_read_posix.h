#pragma once
#include <QString>

#include "store/file_access.h"

namespace brevix {

// Reads the open file `fd` to its end, taking at most `limit` bytes: a file that has more by then is
// refused with `too_large`, however it grew since `size_at_open` (its size when it was checked, which
// only sizes the first read) and while it is read.
FileBytes read_to_end(int fd, qint64 size_at_open, qint64 limit, const QString& path,
                      const QString& too_large);

}  // namespace brevix
