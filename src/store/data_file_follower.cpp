/*
 * Follows changes made to the data file from outside and reports each outcome as a signal. The
 * watcher and the retry timer both lead to look(), which decides anew each time whether to wait,
 * read again or report.
 */
#include "store/data_file_follower.h"

#include <QFileInfo>

#include "store/file_access.h"

namespace brevix {

Result<ParsedData> read_changed_data_file(const QString& path) {
    const FileBytes bytes = read_regular_file(path);
    if (!bytes) return fail(bytes.error());
    if (bytes->trimmed().isEmpty()) return fail("The file is empty.");
    return parse_data_file(*bytes);
}

DataFileFollower::DataFileFollower(QString path, QObject* parent)
    : QObject(parent), watcher_(std::move(path)) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &DataFileFollower::look);
    connect(&watcher_, &DataFileWatcher::changed, this, &DataFileFollower::look);
}

void DataFileFollower::look() {
    if (watcher_.unchanged()) {
        failed_reads_ = 0;
        return;
    }
    if (held_) {
        // Nothing looks at once when the hold ends, so the timer keeps coming back every 400 ms
        // until then.
        retry_.start();
        return;
    }
    const QString& path = watcher_.path();
    if (!QFileInfo::exists(path)) {
        failed_reads_ = 0;
        emit deleted();
        return;
    }
    const FileStamp before = stamp_of(path);
    const Result<ParsedData> contents = read_changed_data_file(path);
    // Changed again while it was read: what was read may be neither version.
    if (stamp_of(path) != before) {
        retry_.start();
        return;
    }
    // Failures one to four only start the timer; the fifth in a row is reported.
    if (!contents && ++failed_reads_ < kReadTries) {
        retry_.start();
        return;
    }
    // The next change gets its full number of tries again.
    failed_reads_ = 0;
    watcher_.acknowledge();
    if (!contents) {
        emit unreadable(QString::fromStdString(contents.error()));
        return;
    }
    emit read(*contents);
}

}  // namespace brevix
