/*
 * Opens a path without waiting, checks on the open descriptor that it is a regular file, then
 * reads it in chunks against the byte limit. A missing file gives an empty optional, other
 * failures an error text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "small_file.h"

namespace brevix {

namespace {

// Closes the descriptor on every way out of the reader, a failed open (-1) excepted.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Result<std::optional<std::string>> read_small_file(const std::string& path, std::size_t limit) {
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return fail(path + " cannot be opened (" + std::strerror(errno) + ").");
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so the answer concerns the very file read below.
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(path + " is not a regular file.");
    const std::string too_large = path + " is larger than " + std::to_string(limit / 1024) + " KiB.";
    if (static_cast<std::size_t>(st.st_size) > limit) return fail(too_large);
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(path + " cannot be read (" + std::strerror(errno) + ").");
        if (got == 0) break;
        // The file may have grown since fstat.
        if (content.size() + static_cast<std::size_t>(got) > limit) return fail(too_large);
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>(std::move(content));
}

}  // namespace brevix
