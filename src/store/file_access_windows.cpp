#include <windows.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "store/file_access.h"

namespace brevix {

FileBytes read_regular_file(const QString& path, qint64 limit) {
    FileBytes out;
    const QFileInfo info(path);
    // Named pipes and devices on Windows are not plain files; QFileInfo tells them apart without opening.
    if (!info.exists() || !info.isFile()) {
        out.error = QStringLiteral("%1 is not a file Brevix can read.").arg(path);
        return out;
    }
    const QString too_large =
        QStringLiteral("%1 is larger than %2 MB, the most Brevix reads; it is not a file Brevix wrote.")
            .arg(path, QString::number(limit / (1024 * 1024)));
    if (info.size() > limit) {
        out.error = too_large;
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return out;
    }
    out.bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        out.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        out.bytes.clear();
        return out;
    }
    if (out.bytes.size() > limit) {
        out.error = too_large;
        out.bytes.clear();
        return out;
    }
    out.ok = true;
    return out;
}

QString user_home_directory() {
    return QDir::homePath();
}

void make_created_files_private() {
    // A Windows profile folder is private to its user already; files made in it inherit that.
}

std::optional<QString> file_identity(const QString& path) {
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!read) return std::nullopt;
    return QStringLiteral("%1:%2:%3")
        .arg(info.dwVolumeSerialNumber)
        .arg(info.nFileIndexHigh)
        .arg(info.nFileIndexLow);
}

}  // namespace brevix
