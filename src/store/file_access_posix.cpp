/*
 * Reads whole files on POSIX under a size limit, identifies files by device and number, and finds
 * the home folder. A read opens the path without blocking, checks kind and size on the open
 * descriptor, then hands it to the loop in read_to_end, which copes with a file that grows
 * meanwhile. Read failures come back as text naming the path.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/bounded_read_posix.h"
#include "store/file_access.h"

namespace brevix {

namespace {

// Closes the descriptor on every return path of the read. It cannot be copied, since two owners
// would close the same number twice; a negative one from a failed open is left alone.
class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

FileBytes failure(const QString& text) {
    return fail(text.toStdString());
}

QString system_error(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

QString kind_of_special_file(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

}  // namespace

FileBytes read_regular_file(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return failure(QStringLiteral("Cannot read %1: %2").arg(path, system_error(errno)));
    struct stat info {};
    // Asks the open descriptor, not the path, so the kind and size checked belong to the file that
    // is then read, even if another is renamed over it.
    if (::fstat(fd.get(), &info) != 0)
        return failure(QStringLiteral("Cannot read %1: %2").arg(path, system_error(errno)));
    if (!S_ISREG(info.st_mode)) {
        const QString kind = kind_of_special_file(info.st_mode);
        return failure(QStringLiteral("%1 is %2, not a file Brevix can read.").arg(path, kind));
    }
    const QString too_large = QStringLiteral(
                                  "%1 is larger than %2 MB, the most Brevix reads; it is not a file "
                                  "Brevix wrote.")
                                  .arg(path, megabytes(limit));
    if (info.st_size > limit) return failure(too_large);

    return read_to_end(fd.get(), info.st_size, limit, path, too_large);
}

FileBytes read_to_end(int fd, qint64 size_at_open, qint64 limit, const QString& path,
                      const QString& too_large) {
    QByteArray bytes;
    // One byte beyond the limit tells a file that grew while it was read.
    bytes.resize(static_cast<qsizetype>(std::min(size_at_open, limit)) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit) return failure(too_large);
            // As used is at most limit here, the new size always leaves room; a read of zero bytes
            // would look like the end of the file. With 10 bytes at open the buffer is 11; if 11
            // arrive it grows to 11 * 2 + 4096 = 4118, or to limit + 1 if that is less.
            bytes.resize(std::min<qsizetype>(used * 2 + 4096, static_cast<qsizetype>(limit) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(QStringLiteral("Cannot read %1: %2").arg(path, system_error(errno)));
        }
        // A read may return less than was asked for, so only zero means the end.
        if (got == 0) break;
        used += got;
    }
    if (used > limit) return failure(too_large);
    bytes.truncate(used);
    return bytes;
}

std::chrono::milliseconds replace_patience() {
    return std::chrono::milliseconds(0);
}

QString user_home_directory() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return QDir::cleanPath(home);
    // Without HOME the data file would otherwise land in the root folder.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return QDir::cleanPath(QFile::decodeName(entry->pw_dir));
    return QDir::homePath();
}

// Applies to the whole process: a file asked for with mode 0666 is made 0600, a folder with 0777
// becomes 0700.
void make_created_files_private() {
    ::umask(077);
}

std::optional<QString> file_identity(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, so a link and its target give the same text.
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return QStringLiteral("%1:%2")
        .arg(static_cast<qulonglong>(st.st_dev))
        .arg(static_cast<qulonglong>(st.st_ino));
}

}  // namespace brevix
