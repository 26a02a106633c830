#pragma once
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>

namespace brevix {

// What tells one version of a file from another without reading it: a sync program renames a new
// file over it (another file number), writes in place (another size or time), or deletes it.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    // The file system's own time: turned into local time it would read the time zone, which glibc
    // does under a lock that ThreadSanitizer does not see, and stamps are taken on workers too.
    std::filesystem::file_time_type modified;
    QString identity;  // device and file number, where the system has them

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stamp_of(const QString& path);

// Notices when the data file changes outside Brevix: a rename over it, a write in place, its deletion,
// a new file in its place. Brevix's own writes are acknowledged (`acknowledge`) and not reported.
// Changes come in bursts while a file is copied in, so `changed` fires once things are quiet.
class DataFileWatcher final : public QObject {
    Q_OBJECT
public:
    explicit DataFileWatcher(QString path, QObject* parent = nullptr);

    // The file as it is now is the one Brevix last read or wrote.
    void acknowledge();
    // The file as a save on another thread left it is the one Brevix wrote: the file may have changed
    // again since, which is then still reported.
    void acknowledge(const FileStamp& written);
    const FileStamp& known() const { return known_; }
    // True when the file is still the one last acknowledged.
    bool unchanged() const { return stamp_of(path_) == known_; }
    const QString& path() const { return path_; }

    // How long the file must be quiet before `changed` fires.
    static constexpr int kQuietMs = 150;

signals:
    // The file is no longer the one last acknowledged (it may be gone).
    void changed();

private:
    void look();
    void watch();

    QString path_;
    FileStamp known_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
};

}  // namespace brevix
