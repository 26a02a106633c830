#pragma once
#include <QString>
#include <atomic>
#include <optional>

#include "base/result.h"
#include "store/category_map.h"
#include "store/data_file.h"
#include "store/data_file_watcher.h"

namespace brevix {

// Everything a save of the data file needs, copied so that it can run on a worker thread while the
// store goes on: the maps share their contents with the store's until either changes.
struct SaveRequest {
    CategoryMap map;
    ExpansionCount count = 0;
    QString path;
    // False while saving is held: nothing is written.
    bool saving = true;
    // Whether another program's changes are looked for: the file as it was last read or written here,
    // and its contents then, the common base of a merge.
    bool followed = false;
    FileStamp known;
    CategoryMap base;
    ExpansionCount base_count = 0;
};

// What a save wrote, when a merge with the data file or its deletion made it more than was asked.
struct SaveOutcome {
    // False when a cancel came before the file was replaced: it is as it was.
    bool replaced = true;
    ExpansionCount count = 0;
    // The merge with what another program wrote, which was written in place of the request's map.
    std::optional<CategoryMap> merged;
    // How many shortcuts the map written (or, while saving is held, asked for) holds: counted here, so
    // the UI thread need not walk a large map for it.
    std::size_t shortcuts = 0;
    std::size_t conflicts = 0;
    // The file had been deleted and is written anew.
    bool restored = false;
    // The file changed outside did not read whole; it was kept as this says before being replaced.
    std::optional<LoadedData> unreadable;
    // The file as this save left it.
    FileStamp written;
};

// Writes the request's map and count, first merging both with the data file when another program
// changed it since it was last read or written. Touches nothing but the file, so any thread may run it;
// `cancel` (may be null) gives up before the file is replaced.
Result<SaveOutcome> save_request(const SaveRequest& request, const std::atomic<bool>* cancel = nullptr);

}  // namespace brevix
