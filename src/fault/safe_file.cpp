/*
 * Thin wrappers over system calls that reduce each error to a bool or -1, or ignore it. The
 * directory walk filters the raw entries down to regular files and passes on their size and time.
 */
#include "fault/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#include "fault/posix_directory_names.h"

namespace kerbo::fault {

void SafeMakeDirectory(const char* path) { mkdir(path, 0755); }

bool SafePathExists(const char* path) { return access(path, F_OK) == 0; }

bool SafeForEachFile(const char* directory, SafeFileVisitor visit, void* context) {
    return ForEachDirectoryName(directory, [&](int fd, const char* name, unsigned char type) {
        // An unknown type is not rejected here; fstatat below decides it.
        if (type != DT_REG && type != DT_UNKNOWN) return;
        struct stat status {};
        // The name is resolved against the open directory, and a link is examined itself, so it
        // fails the regular-file test.
        if (fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
        const SafeFileInfo info{static_cast<std::uint64_t>(status.st_size),
                                static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                                    status.st_mtim.tv_nsec};
        visit(name, info, context);
    });
}

bool SafeRemoveFile(const char* path) { return unlink(path) == 0; }

int SafeOpenToAppend(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
}

void SafeClose(int fd) { close(fd); }

}  // namespace kerbo::fault
