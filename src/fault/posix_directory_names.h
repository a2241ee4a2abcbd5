// The names in a directory, read with getdents64 through syscall(), not
// opendir/readdir: those allocate and are not async-signal-safe; the system
// call is. Linux only.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace kerbo::fault {

// Calls visit(directoryFd, name, type) for each entry ("." and ".." too; a
// type of DT_UNKNOWN where the file system tells none). False when the
// directory cannot be opened.
template <typename Visit>
bool ForEachDirectoryName(const char* directory, const Visit& visit) {
    struct Entry {
        std::uint64_t inode;
        std::int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char buffer[2048];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            at += entry->length;
            visit(fd, entry->name, entry->type);
        }
    }
    close(fd);
    return true;
}

}  // namespace kerbo::fault
