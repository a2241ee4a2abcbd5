/*
 * Keeps one POSIX descriptor open in append mode, with -1 meaning closed; writing and truncating
 * report success only once fdatasync has succeeded.
 */
#include "platform/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kerbo::platform {

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
    // Reopening drops the old descriptor first, so a failed open leaves the object closed.
    Close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

bool AppendFile::IsOpen() const { return handle_ >= 0; }

bool AppendFile::Append(std::string_view bytes) {
    if (!IsOpen()) return false;
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal arrived before any byte was written; retry the same bytes.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::fdatasync(fd) == 0;
}

bool AppendFile::Clear() {
    if (!IsOpen()) return false;
    const int fd = static_cast<int>(handle_);
    // O_APPEND makes the next write start at the new end, offset 0, without a seek.
    return ::ftruncate(fd, 0) == 0 && ::fdatasync(fd) == 0;
}

void AppendFile::Close() {
    if (IsOpen()) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

}  // namespace kerbo::platform
