#include "fault/safe_file.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
// clang-format on

#include "fault/safe_format.h"

namespace kerbo::fault {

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

// No sharing while the report is written.
int SafeOpenToAppend(const char* path) {
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    SetFilePointer(file, 0, nullptr, FILE_END);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND);
    if (fd < 0) {
        CloseHandle(file);
        return -1;
    }
    _setmode(fd, _O_BINARY);
    return fd;
}

void SafeClose(int fd) { _close(fd); }

}  // namespace kerbo::fault
