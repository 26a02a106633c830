#include <QLockFile>
#include <utility>

#include "app/one_copy_lock.h"

namespace brevix {

struct OneCopyLock::Held {
    explicit Held(const QString& path) : file(path) {}
    QLockFile file;
};

OneCopyLock::OneCopyLock(QString path) : path_(std::move(path)) {}

OneCopyLock::~OneCopyLock() = default;

Result<bool> OneCopyLock::try_lock() {
    if (held_) return true;
    auto held = std::make_unique<Held>(path_);
    // A running copy may hold the lock for days: it is stale only when its process is gone.
    held->file.setStaleLockTime(0);
    if (held->file.tryLock(0)) {
        held_ = std::move(held);
        return true;
    }
    if (held->file.error() != QLockFile::LockFailedError)
        return fail(QStringLiteral("Brevix's lock file %1 cannot be written.").arg(path_).toStdString());
    return false;
}

}  // namespace brevix
