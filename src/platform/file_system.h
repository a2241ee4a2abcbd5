// The whole contract with the file system: every file the plugin reads or
// writes goes through the FileSystem in use, so that the Windows build, an
// in-memory file system for tests and the write-behind layer
// (write_behind_file_system.h) sit behind the same calls. Paths are used as
// given (relative ones to the working directory).
//
// The plugin calls Files() on the server's thread only. The file system the
// write-behind layer wraps (the platform's own) is also called from the
// layer's I/O thread, for the saves and the jobs it was handed, while the
// server's thread reads through it (and, on Windows at the process's end,
// from the exiting thread): a wrapped file system takes calls from two
// threads at once. The layer keeps the same answers: a read sees the
// writes it was handed before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::platform {

// Every call answers one of these; callers must look at it.
enum class [[nodiscard]] FileStatus{
    kOk,
    kMissing,  // nothing at the path (or a directory on the way is missing)
    kError,    // something is there, or should be, but the call failed
};

void NoteFileFailure(std::string_view reason);  // see LastFileFailure below

enum class FileKind { kRegularFile, kDirectory, kOther };

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    // A regular file, or a symbolic link to one (so never a FIFO or a
    // dangling link). A link to a directory counts as a directory.
    bool isRegularFile = false;
};

// What tells one version of a file from the next, as far as a writer that
// keeps a copy of what it wrote needs to know.
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// The whole file into `contents` (empty unless kOk). kMissing when
    /// nothing is at the path; kError for anything that cannot be read as a
    /// regular file (a directory, a FIFO, a dangling link, no permission, an
    /// I/O error). Never blocks on a FIFO.
    virtual FileStatus ReadFile(const std::string& path, std::string& contents) = 0;

    /// Replaces or creates the file atomically: a reader sees the old bytes
    /// or the new ones, never a mix, also after a crash. kMissing when the
    /// directory does not exist; kError otherwise (also when the path names
    /// a directory). Keeps the mode of the file it replaces.
    virtual FileStatus ReplaceFile(const std::string& path, std::string_view contents) = 0;

    /// kOk removed; kMissing nothing there; kError otherwise (a directory).
    virtual FileStatus RemoveFile(const std::string& path) = 0;

    /// Gives the regular file at `from` the name `to` in one atomic step,
    /// replacing a file at `to`: a reader finds the file under one name or
    /// the other, never under neither, also after a crash. Where both names
    /// are one file (a case-only rename on a file system without case) only
    /// the name's case changes. kMissing when nothing is at `from`; kError
    /// otherwise (also when `from` is no regular file).
    virtual FileStatus RenameFile(const std::string& from, const std::string& to) = 0;

    /// One level. kOk made; kMissing when the parent is missing; kError
    /// otherwise, also when something exists at the path already.
    virtual FileStatus MakeDirectory(const std::string& path) = 0;

    /// The entries (no "." or ".."), sorted by name in byte order; empty
    /// unless kOk. kMissing when nothing is there; kError when the path is
    /// no directory or cannot be read.
    virtual FileStatus ListDirectory(const std::string& path,
                                     std::vector<DirectoryEntry>& entries) = 0;

    /// What is at the path, following links. kMissing also for a dangling
    /// link.
    virtual FileStatus Stat(const std::string& path, FileKind& kind) = 0;

    /// The identity of the regular file at the path (size, modification
    /// time, inode). kError where the file system cannot tell: then no
    /// writer trusts a copy it holds.
    virtual FileStatus Identify(const std::string& path, FileIdentity& identity) {
        (void)path;
        identity = {};
        NoteFileFailure("Not supported");
        return FileStatus::kError;
    }
};

// The file system in use: the platform's own unless a test set another.
FileSystem& Files();
// The platform's own (real) file system.
FileSystem& PlatformFiles();
// Replaces the file system for the whole module (nullptr restores the
// platform's own).
void SetFileSystem(FileSystem* files);

// The name ReplaceFile gives a temporary file for `path` (the path, then
// ".tmp-" and two decimal numbers). Only a crash leaves one behind.
std::string TemporaryFileName(const std::string& path, unsigned long process, unsigned counter);
// True for a file name of that pattern (never a name ending in ".ini").
bool IsTemporaryFileName(std::string_view name);

// The name a rename that must take two steps gives the file between them
// (the path, then ".renaming"): a start-up after a kill between the steps
// finds it there and finishes the rename.
std::string RenamingFileName(const std::string& path);
// True for a file name of that pattern (never a name ending in ".ini").
bool IsRenamingFileName(std::string_view name);

// The system's reason for the last call on this thread that did not answer
// kOk ("Permission denied", "No space left on device"), for the console line
// after a failure. Every file system notes one with each such answer, so
// that it is the failing call's when asked right after it; per thread, as
// the write-behind writer fails on its own.
std::string LastFileFailure();
void NoteFileFailure(std::string_view reason);
// Reasons a file system decides itself rather than the system's call.
inline constexpr std::string_view kNothingThere = "No such file or directory";
inline constexpr std::string_view kIsADirectory = "Is a directory";
inline constexpr std::string_view kNotADirectory = "Not a directory";
inline constexpr std::string_view kNotARegularFile = "Not a regular file";

// Convenience over Files().Stat.
bool FileExists(const std::string& path);  // a regular file
bool DirectoryExists(const std::string& path);

}  // namespace kerbo::platform
