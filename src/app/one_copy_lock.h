#pragma once
#include <QString>
#include <memory>

#include "base/result.h"

namespace brevix {

// A lock file that one process at a time holds, in Brevix's private folder: given back when this
// object goes. On Windows the system gives it back when the process ends, however it ends; elsewhere
// a lock left by a process that is gone is taken over.
class OneCopyLock final {
public:
    explicit OneCopyLock(QString path);
    ~OneCopyLock();
    OneCopyLock(const OneCopyLock&) = delete;
    OneCopyLock& operator=(const OneCopyLock&) = delete;

    // True once this process holds it, false while another does; a failure when the file cannot be
    // made or opened.
    Result<bool> try_lock();
    const QString& path() const { return path_; }

private:
    struct Held;
    QString path_;
    std::unique_ptr<Held> held_;
};

}  // namespace brevix
