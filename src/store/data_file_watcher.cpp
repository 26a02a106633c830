#include "store/data_file_watcher.h"

#include <QFileInfo>

#include "store/file_access.h"

namespace brevix {

FileStamp stamp_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    std::error_code error;
    const auto modified =
        std::filesystem::last_write_time(std::filesystem::path(path.toStdU16String()), error);
    return {true, info.size(), error ? std::filesystem::file_time_type{} : modified,
            file_identity(path).value_or(QString())};
}

DataFileWatcher::DataFileWatcher(QString path, QObject* parent)
    : QObject(parent), path_(QFileInfo(path).absoluteFilePath()), known_(stamp_of(path_)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &DataFileWatcher::look);
    // The folder too: a file renamed over the data file, or written anew after a deletion, is another
    // file, which a watch on the old one never reports.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { quiet_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { quiet_.start(); });
    watch();
}

void DataFileWatcher::acknowledge() {
    acknowledge(stamp_of(path_));
}

void DataFileWatcher::acknowledge(const FileStamp& written) {
    known_ = written;
    watch();
    // A change that came after the save is looked at once things are quiet.
    if (!unchanged()) quiet_.start();
}

void DataFileWatcher::watch() {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
}

void DataFileWatcher::look() {
    watch();
    if (!unchanged()) emit changed();
}

}  // namespace brevix
