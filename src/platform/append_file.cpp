/*
 * Keeps one descriptor open for appending and reports each call's outcome as a bool; until Open
 * succeeds, handle_ is -1 and Append, Flush and Truncate return false.
 */
#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kerbo::platform {

PlatformAppendFile::~PlatformAppendFile() { Close(); }

bool PlatformAppendFile::Open(const std::string& path, std::uint64_t& size) {
    Close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only once fstat has succeeded, so a failed Open leaves handle_ at -1 with the
    // previous file already closed.
    handle_ = fd;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool PlatformAppendFile::Append(std::string_view bytes) {
    if (handle_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        // A signal before any byte went out is retried; after a short write, say 4 of 10 bytes,
        // the loop goes on with the other 6.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool PlatformAppendFile::Flush() {
    return handle_ >= 0 && ::fdatasync(static_cast<int>(handle_)) == 0;
}

bool PlatformAppendFile::Truncate(std::uint64_t size) {
    if (handle_ < 0) return false;
    const int fd = static_cast<int>(handle_);
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fdatasync(fd) == 0;
}

void PlatformAppendFile::Close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace kerbo::platform
