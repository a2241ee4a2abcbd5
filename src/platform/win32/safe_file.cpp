#include "platform/safe_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/safe_format.h"

namespace kerbo::platform {

void SafeMakeDirectory(const char* path) { CreateDirectoryA(path, nullptr); }

bool SafePathExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// FindFirstFile is fine here: the exception filters run as ordinary code on
// the faulting thread, not as a signal handler (MiniDumpWriteDump, called
// there too, does far more).
bool SafeForEachFile(const char* directory, SafeFileVisitor visit, void* context) {
    char pattern[MAX_PATH + 4];
    SafeFormat(pattern, sizeof pattern, "%s\\*", directory);
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0) {
            continue;
        }
        const SafeFileInfo info{
            (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
            static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                found.ftLastWriteTime.dwLowDateTime)};
        visit(found.cFileName, info, context);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

bool SafeRemoveFile(const char* path) { return DeleteFileA(path) != FALSE; }

}  // namespace kerbo::platform
