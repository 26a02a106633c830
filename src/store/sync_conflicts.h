#pragma once
#include <QString>
#include <QStringList>

namespace brevix {

// The copies a sync program leaves beside a data file when two machines changed it at once, oldest
// first: Syncthing's "NAME.sync-conflict-DATE-TIME-DEVICE.EXT", Dropbox's and Nextcloud's
// "NAME (... conflicted copy ...).EXT". Brevix offers them for merging and never deletes them.
QStringList sync_conflict_copies(const QString& data_file);

// Whether `candidate` (a file name) is such a copy of the file named `data_name`.
bool is_sync_conflict_copy(const QString& data_name, const QString& candidate);

}  // namespace brevix
