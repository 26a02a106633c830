#pragma once
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <chrono>
#include <optional>

#include "base/result.h"

namespace brevix {

// The largest data or backup file Brevix reads. Far beyond what a person types, small enough that a
// wrong file (a disk image, a device) is refused at once instead of filling memory.
constexpr qint64 kLargestReadableFile = 64 * 1024 * 1024;

// A file's bytes, or why they could not be read, in words a user can act on.
using FileBytes = Result<QByteArray>;

// Reads a whole regular file of at most `limit` bytes. FIFOs, devices, sockets and folders are refused
// without blocking; a file that is larger, or grows beyond the limit while it is read, is refused too.
FileBytes read_regular_file(const QString& path, qint64 limit = kLargestReadableFile);

// What stays the same for one file whatever path reaches it (a symbolic or a hard link): its device
// and file number. Nothing when the file does not exist.
std::optional<QString> file_identity(const QString& path);

// How long a file that could not be replaced is tried again. On Windows a program that has it open
// (a virus scanner, a search indexer, a sync client) keeps it from being replaced for a moment; on
// POSIX no reader does, and a failure is final.
std::chrono::milliseconds replace_patience();

// Whether two paths reach one existing file (links and `..` followed).
inline bool is_same_file(const QString& a, const QString& b) {
    const QString canonical_a = QFileInfo(a).canonicalFilePath();
    return !canonical_a.isEmpty() && canonical_a == QFileInfo(b).canonicalFilePath();
}

// The user's home folder: HOME when set and not empty, else the account's entry (on Windows the profile
// folder, as Qt finds it).
QString user_home_directory();

// Makes every file and folder the process creates from now on private to the user, whatever umask it
// was started with: Qt's own settings, copies of unreadable files, backups. Called once, first thing.
void make_created_files_private();

}  // namespace brevix
