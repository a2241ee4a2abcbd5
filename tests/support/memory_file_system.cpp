#include "support/memory_file_system.h"

#include "platform/path.h"

namespace kerbo::test_support {
namespace {

using platform::DirectoryEntry;
using platform::DirectoryOf;
using platform::FileKind;
using platform::FileNameOf;
using platform::FileStatus;
using platform::kIsADirectory;
using platform::kNotADirectory;
using platform::kNothingThere;
using platform::NoteFileFailure;

// The reasons a disk would give: a failing read as a file without
// permission, a failing write as a full disk.
constexpr std::string_view kNoPermission = "Permission denied";
constexpr std::string_view kDiskFull = "No space left on device";

FileStatus Failed(FileStatus status, std::string_view reason) {
    NoteFileFailure(reason);
    return status;
}

FileStatus Missing() { return Failed(FileStatus::kMissing, kNothingThere); }

}  // namespace

bool MemoryFileSystem::HasDirectory(const std::string& path) const {
    return path.empty() || directories_.count(path) != 0;
}

FileStatus MemoryFileSystem::ReadFile(const std::string& path, std::string& contents) {
    contents.clear();
    if (failingReads_.count(path) != 0) return Failed(FileStatus::kError, kNoPermission);
    const auto file = files_.find(path);
    if (file != files_.end()) {
        contents = file->second;
        return FileStatus::kOk;
    }
    return HasDirectory(path) ? Failed(FileStatus::kError, kIsADirectory) : Missing();
}

FileStatus MemoryFileSystem::ReplaceFile(const std::string& path, std::string_view contents) {
    if (!HasDirectory(std::string(DirectoryOf(path)))) return Missing();
    if (HasDirectory(path)) return Failed(FileStatus::kError, kIsADirectory);
    if (failingWrites_.count(path) != 0) return Failed(FileStatus::kError, kDiskFull);
    files_[path] = std::string(contents);
    return FileStatus::kOk;
}

FileStatus MemoryFileSystem::RemoveFile(const std::string& path) {
    if (HasDirectory(path)) return Failed(FileStatus::kError, kIsADirectory);
    if (failingWrites_.count(path) != 0) return Failed(FileStatus::kError, kNoPermission);
    return files_.erase(path) != 0 ? FileStatus::kOk : Missing();
}

FileStatus MemoryFileSystem::RenameFile(const std::string& from, const std::string& to) {
    const auto found = files_.find(from);
    if (found == files_.end()) {
        return HasDirectory(from) ? Failed(FileStatus::kError, kIsADirectory) : Missing();
    }
    if (HasDirectory(to)) return Failed(FileStatus::kError, kIsADirectory);
    if (!HasDirectory(std::string(DirectoryOf(to))))
        return Failed(FileStatus::kError, kNothingThere);
    if (failingWrites_.count(from) != 0 || failingWrites_.count(to) != 0) {
        return Failed(FileStatus::kError, kNoPermission);
    }
    std::string contents = std::move(found->second);
    files_.erase(found);
    files_[to] = std::move(contents);
    return FileStatus::kOk;
}

FileStatus MemoryFileSystem::MakeDirectory(const std::string& path) {
    if (!HasDirectory(std::string(DirectoryOf(path)))) return Missing();
    if (HasDirectory(path) || files_.count(path) != 0)
        return Failed(FileStatus::kError, "File exists");
    if (failingWrites_.count(path) != 0) return Failed(FileStatus::kError, kNoPermission);
    directories_.insert(path);
    return FileStatus::kOk;
}

FileStatus MemoryFileSystem::ListDirectory(const std::string& path,
                                           std::vector<DirectoryEntry>& entries) {
    entries.clear();
    if (failingReads_.count(path) != 0) return Failed(FileStatus::kError, kNoPermission);
    if (!HasDirectory(path)) {
        return files_.count(path) != 0 ? Failed(FileStatus::kError, kNotADirectory) : Missing();
    }
    // Both maps are sorted by path, and paths with one parent sort by name.
    std::map<std::string, DirectoryEntry> listed;
    for (const auto& [file, contents] : files_) {
        if (DirectoryOf(file) == path) {
            listed[std::string(FileNameOf(file))] = {std::string(FileNameOf(file)), false, true};
        }
    }
    for (const std::string& directory : directories_) {
        if (!directory.empty() && DirectoryOf(directory) == path) {
            const std::string name(FileNameOf(directory));
            listed[name] = {name, true, false};
        }
    }
    for (auto& [name, entry] : listed) entries.push_back(std::move(entry));
    return FileStatus::kOk;
}

// An unreadable file is still there to see, as on a real disk.
FileStatus MemoryFileSystem::Stat(const std::string& path, FileKind& kind) {
    if (files_.count(path) != 0) {
        kind = FileKind::kRegularFile;
        return FileStatus::kOk;
    }
    if (HasDirectory(path)) {
        kind = FileKind::kDirectory;
        return FileStatus::kOk;
    }
    return Missing();
}

void MemoryFileSystem::AddFile(const std::string& path, std::string_view contents) {
    AddDirectory(std::string(DirectoryOf(path)));
    files_[path] = std::string(contents);
}

void MemoryFileSystem::AddDirectory(const std::string& path) {
    // For "a/b/c" this inserts "a/b/c", "a/b" and "a", so the parent checks of later writes pass.
    for (std::string at = path; !at.empty(); at = std::string(DirectoryOf(at))) {
        directories_.insert(at);
    }
}

// The pointer looks into the map: a later ReplaceFile changes the bytes it shows, and removing or
// renaming the file leaves it dangling. Injected read failures do not apply here.
const std::string* MemoryFileSystem::Contents(const std::string& path) const {
    const auto file = files_.find(path);
    return file == files_.end() ? nullptr : &file->second;
}

}  // namespace kerbo::test_support
