// The file facilities on the Win32 file API. Paths are in the system's ANSI
// code page (GBK on the servers this runs on), so the "A" functions.
#include "platform/files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>

// windows.h names its own functions so; ours are the platform layer's.
#undef DeleteFile
#undef CreateDirectory

namespace kerbo::platform {
namespace {

// Owns one file handle and closes it on every way out of a function; copying is barred because two
// owners would close it twice.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (valid()) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Marks the handle invalid first, so the destructor does not close it again. Call it only on a
    // valid handle.
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// Separate from FileHandle because a search handle must be released with FindClose, not
// CloseHandle.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Errors that mean nothing is there; any other, such as access denied, leaves the question open.
bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

bool WriteAll(HANDLE file, std::string_view contents) {
    while (!contents.empty()) {
        // The length is a DWORD, so large contents go out in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        contents.remove_prefix(written);
    }
    return true;
}

// A name in the target's directory that no one else uses: CREATE_NEW refuses
// any that exists. It never ends in ".ini", so a scan of the directory never
// takes a left-over temporary file for a data file.
HANDLE CreateTemporaryFile(const std::string& path, std::string& temporaryPath) {
    // Kept across calls, so each attempt in this process tries a new number: for "a.ini" in
    // process 1234 the first is "a.ini.tmp-1234-1".
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(++counter);
        // Share mode 0: no one else can open the file until it is closed.
        const HANDLE file = CreateFileA(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another try; other errors end the search at once.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string path;
    if (directory.empty()) return std::string(name);
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory);
    path += kPathSeparator;
    path.append(name);
    return path;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // before the bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool NothingAtPath(const std::string& path) {
    // GetLastError must directly follow the failed query, before another call can overwrite it. A
    // path that exists but cannot be queried gives false.
    return Attributes(path) == INVALID_FILE_ATTRIBUTES && IsMissingError(GetLastError());
}

std::vector<DirectoryEntry> ListDirectory(const std::string& path) {
    std::vector<DirectoryEntry> entries;
    WIN32_FIND_DATAA found{};
    // An empty path searches "*", the current directory, because JoinPath then adds no separator.
    const FindHandle find(FindFirstFileA(JoinPath(path, "*").c_str(), &found));
    // A directory that is missing or cannot be read gives the same empty list as one without
    // entries.
    if (find.get() == INVALID_HANDLE_VALUE) return entries;
    // FindFirstFileA has already filled in the first entry, so the body runs before the next one
    // is fetched.
    do {
        const std::string_view name = found.cFileName;
        if (name == "." || name == "..") continue;
        DirectoryEntry& listed = entries.emplace_back();
        listed.name = name;
        listed.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        listed.isRegularFile =
            !listed.isDirectory && (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    } while (FindNextFileA(find.get(), &found));
    // Sorted by name, so the result does not depend on the file system's own order.
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool CreateDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    // Shares everything, so reading does not stop others from writing, renaming or deleting the
    // file.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    // A pipe or a device would block or never end: only disk files.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return false;
    // Reads until a read gives zero bytes instead of trusting a size: 100 KiB typically arrives as
    // 64 KiB, 36 KiB, then 0.
    for (;;) {
        char buffer[64 * 1024];
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            // A failed read leaves no partial contents behind.
            contents.clear();
            return false;
        }
        if (got == 0) break;
        contents.append(buffer, got);
    }
    return true;
}

// Writes a temporary file beside the target, then moves it over the target, which keeps its old
// contents if an earlier step fails.
bool ReplaceFileAtomically(const std::string& path, std::string_view contents) {
    const DWORD existing = Attributes(path);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    std::string temporaryPath;
    FileHandle file(CreateTemporaryFile(path, temporaryPath));
    if (!file.valid()) return false;
    bool ok = WriteAll(file.get(), contents);
    // Flushed before the move, so the target's name is not given to data still waiting in the
    // cache.
    ok = ok && FlushFileBuffers(file.get()) != 0;
    // Close stands first so that it runs even after a failed write: the file was opened without
    // sharing, so it could be neither moved nor deleted while open.
    ok = file.Close() && ok;
    ok = ok && MoveFileExA(temporaryPath.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        DeleteFileA(temporaryPath.c_str());
        return false;
    }
    return true;
}

}  // namespace kerbo::platform
