#include <windows.h>

#include <QDir>
#include <utility>

#include "app/one_copy_lock.h"

namespace brevix {

// An open handle to the file, shared with nobody: no other process can open it while it is held, and
// the system closes it when the process ends. A lock that names a process id would be taken for a
// running copy's whenever a later process got the number of one that crashed.
struct OneCopyLock::Held {
    explicit Held(HANDLE file) : handle(file) {}
    ~Held() { CloseHandle(handle); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    HANDLE handle;
};

OneCopyLock::OneCopyLock(QString path) : path_(std::move(path)) {}

OneCopyLock::~OneCopyLock() = default;

Result<bool> OneCopyLock::try_lock() {
    if (held_) return true;
    const std::wstring native = QDir::toNativeSeparators(path_).toStdWString();
    // Not inherited: a program Brevix starts must not keep the lock after Brevix ends.
    const HANDLE file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return false;
        return fail(QStringLiteral("Brevix's lock file %1 cannot be written (error %2).")
                        .arg(path_)
                        .arg(error)
                        .toStdString());
    }
    held_ = std::make_unique<Held>(file);
    return true;
}

}  // namespace brevix
