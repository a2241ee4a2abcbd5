// The file-system steps the fault handler takes around a dump, with no
// error reporting.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstdint>

namespace kerbo::fault {

// Creates the directory (one level); an existing one is left as it is.
void SafeMakeDirectory(const char* path);
// Whether anything (a file or a directory) stands at `path`.
bool SafePathExists(const char* path);

struct SafeFileInfo {
    std::uint64_t size;
    // The last write, in the platform's own unit: only for comparing.
    std::int64_t modified;
};

using SafeFileVisitor = void (*)(const char* name, const SafeFileInfo& info, void* context);

// Calls `visit` for each regular file directly in `directory` (not for
// directories or links); false when the directory cannot be read.
bool SafeForEachFile(const char* directory, SafeFileVisitor visit, void* context);
// Removes the file; false when it is still there.
bool SafeRemoveFile(const char* path);

// Opens `path` for appending, created when absent, each write going through
// to the disk: a descriptor for write(), or -1. Closed by SafeClose.
int SafeOpenToAppend(const char* path);
void SafeClose(int fd);

}  // namespace kerbo::fault
