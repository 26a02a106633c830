#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include "base/result.h"
#include "store/data_file.h"
#include "store/data_file_watcher.h"

namespace brevix {

// The data file as another program left it. An empty file fails too: taken for "no shortcuts", it
// would delete every shortcut from memory as well.
Result<ParsedData> read_changed_data_file(const QString& path);

// Reads the data file whenever another program changed it, once things are quiet. A file that does not
// read whole (a sync program writing it) is read again a few times before it is reported unreadable.
class DataFileFollower final : public QObject {
    Q_OBJECT
public:
    explicit DataFileFollower(QString path, QObject* parent = nullptr);

    // Whether the file is still the one last read or written here.
    bool unchanged() const { return watcher_.unchanged(); }
    // The file as it is now was written here.
    void acknowledge() { watcher_.acknowledge(); }
    // The file as a save on a worker left it was written here.
    void acknowledge(const FileStamp& written) { watcher_.acknowledge(written); }
    // The file as it was last read or written here.
    const FileStamp& known() const { return watcher_.known(); }
    // Reads the file now if it changed, as the watch does on its own.
    void look();
    // While held, what changed waits and is looked at again later.
    void set_held(bool held) { held_ = held; }

    static constexpr int kReadTries = 5;
    static constexpr int kRetryMs = 400;

signals:
    // Each is sent with the file acknowledged.
    void read(const brevix::ParsedData& contents);
    void unreadable(const QString& reason);
    void deleted();

private:
    DataFileWatcher watcher_;
    QTimer retry_;
    int failed_reads_ = 0;
    bool held_ = false;
};

}  // namespace brevix
