#include "fault/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace kerbo::fault {
namespace {

struct DirectoryEntry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

}  // namespace

void SafeMakeDirectory(const char* path) { mkdir(path, 0755); }

bool SafePathExists(const char* path) { return access(path, F_OK) == 0; }

// getdents64 through syscall(), not opendir/readdir: those allocate and are
// not async-signal-safe; the system call and fstatat are.
bool SafeForEachFile(const char* directory, SafeFileVisitor visit, void* context) {
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char buffer[2048];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
            at += entry->length;
            if (entry->type != DT_REG && entry->type != DT_UNKNOWN) continue;
            struct stat status {};
            if (fstatat(fd, entry->name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(status.st_mode)) continue;
            const SafeFileInfo info{
                static_cast<std::uint64_t>(status.st_size),
                static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                    status.st_mtim.tv_nsec};
            visit(entry->name, info, context);
        }
    }
    close(fd);
    return true;
}

bool SafeRemoveFile(const char* path) { return unlink(path) == 0; }

int SafeOpenToAppend(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
}

void SafeClose(int fd) { close(fd); }

}  // namespace kerbo::fault
