#include "platform/win32/windows_file_system.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h names its own function so; ours is the interface's.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/path.h"

namespace kerbo::platform {
namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now and reports the result: a failing close can mean lost data.
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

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

bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

FileStatus Failed(FileStatus status, std::string_view reason) {
    NoteFileFailure(reason);
    return status;
}

// The system's text for the error, in the system's language and code page
// (the console's), without its closing line break and full stop, ASCII's
// or GBK's: the console line ends with its own.
FileStatus FailedWith(FileStatus status, DWORD error) {
    char text[160];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    for (;;) {
        const std::string_view read(text, length);
        if (read.ends_with("\xA1\xA3")) {
            length -= 2;
        } else if (!read.empty() &&
                   std::string_view("\r\n .").find(read.back()) != std::string_view::npos) {
            --length;
        } else {
            break;
        }
    }
    if (length == 0) return Failed(status, "Error " + std::to_string(error));
    return Failed(status, std::string_view(text, length));
}

// The answer to a failed call: missing only when nothing is at the path.
FileStatus StatusOfLastError(const std::string& path) {
    const DWORD error = GetLastError();
    if (!IsMissingError(error)) return FailedWith(FileStatus::kError, error);
    return FailedWith(GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES
                          ? FileStatus::kMissing
                          : FileStatus::kError,
                      error);
}

FileStatus NotRegular(DWORD attributes) {
    return Failed(FileStatus::kError,
                  (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kIsADirectory : kNotARegularFile);
}

FileKind KindOf(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kDirectory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::kOther;
    return FileKind::kRegularFile;
}

bool WriteAll(HANDLE file, std::string_view contents) {
    while (!contents.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        contents.remove_prefix(written);
    }
    return true;
}

unsigned NextTemporaryNumber() {
    static std::atomic<unsigned> counter{0};
    return ++counter;
}

// A name in the target's directory that no one else uses: CREATE_NEW refuses
// any that exists.
HANDLE CreateTemporaryFile(const std::string& path, std::string& temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = TemporaryFileName(path, GetCurrentProcessId(), NextTemporaryNumber());
        const HANDLE file = CreateFileA(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool MoveOver(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A file still open, even with delete sharing, cannot be replaced, only
// renamed: a thread ended inside MoveFileEx at the process's end leaves its
// handle open on the file it moved. That file goes aside under a temporary
// name, to be deleted once its last handle closes; back if the move fails.
bool MoveOverOpenFile(const std::string& from, const std::string& to) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside =
            TemporaryFileName(to, GetCurrentProcessId(), NextTemporaryNumber());
        if (!MoveFileExA(to.c_str(), aside.c_str(), 0)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return false;
        }
        if (!MoveOver(from, to)) {
            MoveFileExA(aside.c_str(), to.c_str(), 0);
            return false;
        }
        DeleteFileA(aside.c_str());
        return true;
    }
    return false;
}

}  // namespace

FileStatus WindowsFileSystem::ReadFile(const std::string& path, std::string& contents) {
    contents.clear();
    Handle file(CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return StatusOfLastError(path);
    // A pipe or a device would block or never end: disk files only.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return Failed(FileStatus::kError, kNotARegularFile);
    for (;;) {
        char buffer[64 * 1024];
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            contents.clear();
            return FailedWith(FileStatus::kError, GetLastError());
        }
        if (got == 0) break;
        contents.append(buffer, got);
    }
    return FileStatus::kOk;
}

FileStatus WindowsFileSystem::ReplaceFile(const std::string& path, std::string_view contents) {
    const DWORD existing = GetFileAttributesA(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && KindOf(existing) != FileKind::kRegularFile) {
        return NotRegular(existing);
    }
    std::string temporaryPath;
    Handle file(CreateTemporaryFile(path, temporaryPath));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        return FailedWith(IsMissingError(error) ? FileStatus::kMissing : FileStatus::kError, error);
    }
    DWORD error = ERROR_SUCCESS;
    const auto step = [&error](bool done) {
        if (!done && error == ERROR_SUCCESS) error = GetLastError();
        return done;
    };
    bool ok = step(WriteAll(file.get(), contents));
    ok = ok && step(FlushFileBuffers(file.get()) != 0);
    ok = step(file.Close()) && ok;
    // Keep the attributes of the file being replaced (hidden, read-only
    // stays refused by the move, as a read-only file should).
    if (ok && existing != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(temporaryPath.c_str(), existing & ~FILE_ATTRIBUTE_READONLY);
    }
    // A read-only file stays refused.
    const bool mayMoveAside =
        existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) == 0;
    ok = ok && step(MoveOver(temporaryPath, path) ||
                    (GetLastError() == ERROR_ACCESS_DENIED && mayMoveAside &&
                     MoveOverOpenFile(temporaryPath, path)));
    if (!ok) {
        DeleteFileA(temporaryPath.c_str());
        return FailedWith(FileStatus::kError, error);
    }
    return FileStatus::kOk;
}

FileStatus WindowsFileSystem::RemoveFile(const std::string& path) {
    return DeleteFileA(path.c_str()) ? FileStatus::kOk : StatusOfLastError(path);
}

namespace {

bool MoveReplacing(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The file name as the directory holds it (its case), or the name asked for.
std::string NameOnDisk(const std::string& path) {
    WIN32_FIND_DATAA found{};
    const HANDLE find = FindFirstFileA(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return std::string(FileNameOf(path));
    FindClose(find);
    return found.cFileName;
}

}  // namespace

FileStatus WindowsFileSystem::RenameFile(const std::string& from, const std::string& to) {
    const DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return StatusOfLastError(from);
    if (KindOf(attributes) != FileKind::kRegularFile) return NotRegular(attributes);
    // Also a case-only rename: both names are one file, and Windows' move
    // only changes the name's case.
    if (!MoveReplacing(from, to)) return FailedWith(FileStatus::kError, GetLastError());
    if (NameOnDisk(to) == FileNameOf(to)) return FileStatus::kOk;
    // Wine keeps the old case of a name that is one file with the new one:
    // two steps then, through a name a start-up after a kill puts back.
    const std::string between = RenamingFileName(to);
    if (MoveReplacing(to, between) && MoveReplacing(between, to)) return FileStatus::kOk;
    return FailedWith(FileStatus::kError, GetLastError());
}

FileStatus WindowsFileSystem::MakeDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) ? FileStatus::kOk : StatusOfLastError(path);
}

FileStatus WindowsFileSystem::ListDirectory(const std::string& path,
                                            std::vector<DirectoryEntry>& entries) {
    entries.clear();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return StatusOfLastError(path);
    if (KindOf(attributes) != FileKind::kDirectory)
        return Failed(FileStatus::kError, kNotADirectory);
    WIN32_FIND_DATAA found{};
    const FindHandle find(FindFirstFileA(JoinPath(path, "*").c_str(), &found));
    if (find.get() == INVALID_HANDLE_VALUE) {
        // An empty directory still lists "." and ".."; anything else failed.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? FileStatus::kOk
                                             : FailedWith(FileStatus::kError, error);
    }
    do {
        const std::string_view name = found.cFileName;
        if (name == "." || name == "..") continue;
        DirectoryEntry& listed = entries.emplace_back();
        listed.name = name;
        const FileKind kind = KindOf(found.dwFileAttributes);
        listed.isDirectory = kind == FileKind::kDirectory;
        listed.isRegularFile = kind == FileKind::kRegularFile;
    } while (FindNextFileA(find.get(), &found));
    const DWORD error = GetLastError();
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    if (error == ERROR_NO_MORE_FILES) return FileStatus::kOk;
    entries.clear();
    return FailedWith(FileStatus::kError, error);
}

FileStatus WindowsFileSystem::Stat(const std::string& path, FileKind& kind) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return FailedWith(IsMissingError(error) ? FileStatus::kMissing : FileStatus::kError, error);
    }
    kind = KindOf(attributes);
    return FileStatus::kOk;
}

}  // namespace kerbo::platform
