/*
 * Provides the file helpers on Windows: a bounded read through QFile, the home folder from Qt, and
 * an identity made of volume serial number and file index. The read checks kind and size by path
 * before it opens the file, then checks the length again on the bytes it got.
 */
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "store/file_access.h"

namespace brevix {

FileBytes read_regular_file(const QString& path, qint64 limit) {
    const QFileInfo info(path);
    // Named pipes and devices on Windows are not plain files; QFileInfo tells them apart without opening.
    if (!info.exists() || !info.isFile())
        return fail(QStringLiteral("%1 is not a file Brevix can read.").arg(path).toStdString());
    const QString too_large =
        QStringLiteral("%1 is larger than %2 MB, the most Brevix reads; it is not a file Brevix wrote.")
            .arg(path, QString::number(limit / (1024 * 1024)));
    if (info.size() > limit) return fail(too_large.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    // The extra byte tells a file that grew past the limit after the size check from one that just
    // fits.
    QByteArray bytes = file.read(limit + 1);
    // A failed read can also give an empty array, so the error state is what tells it from an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    if (bytes.size() > limit) return fail(too_large.toStdString());
    return bytes;
}

QString user_home_directory() {
    return QDir::homePath();
}

void make_created_files_private() {
    // A Windows profile folder is private to its user already; files made in it inherit that.
}

std::optional<QString> file_identity(const QString& path) {
    // Access 0 asks for metadata only, and sharing everything lets other programs go on reading,
    // writing or deleting the file while the handle is open.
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

std::chrono::milliseconds replace_patience() {
    return std::chrono::milliseconds(1500);
}

}  // namespace brevix
