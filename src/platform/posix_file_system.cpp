#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kerbo::platform {
namespace {

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result: a failing close can mean lost data.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    int fd_;
};

// Something is at the path, even if it cannot be followed (a dangling link).
bool AnythingAt(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

FileStatus Failed(FileStatus status, std::string_view reason) {
    NoteFileFailure(reason);
    return status;
}

// The answer to a call that failed with errno `error`, its reason noted.
FileStatus FailedWith(FileStatus status, int error) { return Failed(status, std::strerror(error)); }

// The answer to a failed call on `path`: missing only when nothing is there
// (ENOENT and ENOTDIR also come for a dangling link or a file where a
// directory was asked for).
FileStatus StatusOfErrno(const std::string& path) {
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR) return FailedWith(FileStatus::kError, error);
    return FailedWith(AnythingAt(path) ? FileStatus::kError : FileStatus::kMissing, error);
}

// A path that is there but is no regular file.
FileStatus NotRegular(mode_t mode) {
    return Failed(FileStatus::kError, S_ISDIR(mode) ? kIsADirectory : kNotARegularFile);
}

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A name in the target's directory that no one else uses: O_EXCL refuses
// any that exists.
int CreateTemporaryFile(const std::string& path, mode_t mode, std::string& temporaryPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = TemporaryFileName(path, static_cast<unsigned long>(getpid()), ++counter);
        const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::kRegularFile;
    if (S_ISDIR(mode)) return FileKind::kDirectory;
    return FileKind::kOther;
}

}  // namespace

FileStatus PosixFileSystem::ReadFile(const std::string& path, std::string& contents) {
    contents.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return StatusOfErrno(path);
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return FailedWith(FileStatus::kError, errno);
    if (!S_ISREG(info.st_mode)) return NotRegular(info.st_mode);
    // One byte more than the size, so that the usual file ends at the first
    // read of zero bytes; a file that grows meanwhile is read to its end.
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    std::size_t used = 0;
    contents.resize(capacity);
    for (;;) {
        if (used == capacity) {
            capacity *= 2;
            contents.resize(capacity);
        }
        const ssize_t got = read(fd.get(), contents.data() + used, capacity - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            contents.clear();
            return FailedWith(FileStatus::kError, errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    contents.resize(used);
    return FileStatus::kOk;
}

FileStatus PosixFileSystem::ReplaceFile(const std::string& path, std::string_view contents) {
    const mode_t mode = 0666;  // narrowed by the umask, as for any new file
    struct stat existing {};
    const bool replacing = stat(path.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) return NotRegular(existing.st_mode);

    std::string temporaryPath;
    FileDescriptor fd(CreateTemporaryFile(path, mode, temporaryPath));
    if (!fd.valid()) {
        return FailedWith(errno == ENOENT ? FileStatus::kMissing : FileStatus::kError, errno);
    }
    // Keep the permissions of the file being replaced.
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0) error = errno;
        return done;
    };
    bool ok = !replacing || step(fchmod(fd.get(), existing.st_mode & 0777) == 0);
    ok = ok && step(WriteAll(fd.get(), contents));
    ok = ok && step(fdatasync(fd.get()) == 0);
    ok = step(fd.Close()) && ok;
    ok = ok && step(rename(temporaryPath.c_str(), path.c_str()) == 0);
    if (!ok) {
        unlink(temporaryPath.c_str());
        return FailedWith(FileStatus::kError, error);
    }
    // The directory is not synced: the promise is the old bytes or the new
    // ones, not that the new ones survive a power cut; a rename lost to one
    // leaves the old file whole, never a torn one.
    return FileStatus::kOk;
}

FileStatus PosixFileSystem::RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0 ? FileStatus::kOk : StatusOfErrno(path);
}

FileStatus PosixFileSystem::RenameFile(const std::string& from, const std::string& to) {
    struct stat source {};
    if (lstat(from.c_str(), &source) != 0) return StatusOfErrno(from);
    if (!S_ISREG(source.st_mode)) return NotRegular(source.st_mode);
    if (rename(from.c_str(), to.c_str()) == 0) return FileStatus::kOk;
    return FailedWith(FileStatus::kError, errno);
}

FileStatus PosixFileSystem::MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 ? FileStatus::kOk : StatusOfErrno(path);
}

FileStatus PosixFileSystem::ListDirectory(const std::string& path,
                                          std::vector<DirectoryEntry>& entries) {
    entries.clear();
    const std::unique_ptr<DIR, CloseDirectory> directory(opendir(path.c_str()));
    if (!directory) return StatusOfErrno(path);
    while (const dirent* entry = readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry& listed = entries.emplace_back();
        listed.name = name;
        if (entry->d_type == DT_DIR) {
            listed.isDirectory = true;
        } else if (entry->d_type == DT_REG) {
            listed.isRegularFile = true;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Follow links: a link to a file is a file, a dangling one neither.
            struct stat info {};
            if (fstatat(dirfd(directory.get()), entry->d_name, &info, 0) == 0) {
                listed.isDirectory = S_ISDIR(info.st_mode);
                listed.isRegularFile = S_ISREG(info.st_mode);
            }
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return FileStatus::kOk;
}

FileStatus PosixFileSystem::Stat(const std::string& path, FileKind& kind) {
    struct stat info {};
    // A dangling link is missing here: there is nothing it leads to.
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        return FailedWith(
            error == ENOENT || error == ENOTDIR ? FileStatus::kMissing : FileStatus::kError, error);
    }
    kind = KindOf(info.st_mode);
    return FileStatus::kOk;
}

FileStatus PosixFileSystem::Identify(const std::string& path, FileIdentity& identity) {
    identity = {};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return StatusOfErrno(path);
    if (!S_ISREG(info.st_mode)) return NotRegular(info.st_mode);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modifiedNanoseconds =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return FileStatus::kOk;
}

}  // namespace kerbo::platform
