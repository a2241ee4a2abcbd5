/*
 * Keeps the file system in use behind one pointer, which Files() follows and SetFileSystem swaps
 * without owning the object. FileExists and DirectoryExists go through it, so they ask a
 * replacement too. Failure reasons are kept per thread instead, and the name helpers only build or
 * match strings.
 */
#include "platform/file_system.h"

#include <algorithm>

#include "platform/platform_file_system.h"

namespace kerbo::platform {
namespace {

PlatformFileSystem platformFiles;
FileSystem* activeFiles = &platformFiles;

bool IsKind(const std::string& path, FileKind wanted) {
    FileKind kind = FileKind::kOther;
    // kMissing and kError both give false, so false does not prove the path is free.
    return Files().Stat(path, kind) == FileStatus::kOk && kind == wanted;
}

}  // namespace

FileSystem& Files() { return *activeFiles; }
FileSystem& PlatformFiles() { return platformFiles; }

void SetFileSystem(FileSystem* files) { activeFiles = files ? files : &platformFiles; }

namespace {
// Fixed storage: nothing for a thread to construct or destroy.
thread_local char lastFailure[160];
thread_local std::size_t lastFailureLength = 0;
}  // namespace

std::string LastFileFailure() { return std::string(lastFailure, lastFailureLength); }

void NoteFileFailure(std::string_view reason) {
    // A longer reason is cut to 160 bytes; no terminating zero is stored, hence the separate
    // length.
    lastFailureLength = std::min(reason.size(), sizeof lastFailure);
    std::copy_n(reason.data(), lastFailureLength, lastFailure);
}

std::string TemporaryFileName(const std::string& path, unsigned long process, unsigned counter) {
    return path + ".tmp-" + std::to_string(process) + "-" + std::to_string(counter);
}

bool IsTemporaryFileName(std::string_view name) {
    const std::size_t mark = name.rfind(".tmp-");
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view numbers = name.substr(mark + 5);
    const std::size_t dash = numbers.find('-');
    // Both numbers must be there: "12", "-7" and "12-" are refused here, while "1-2-3" fails the
    // digit test below on its second dash.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == numbers.size()) return false;
    const auto allDigits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return allDigits(numbers.substr(0, dash)) && allDigits(numbers.substr(dash + 1));
}

namespace {
constexpr std::string_view kRenamingSuffix = ".renaming";
}  // namespace

std::string RenamingFileName(const std::string& path) {
    return path + std::string(kRenamingSuffix);
}

bool IsRenamingFileName(std::string_view name) {
    // The bare suffix, with no name before it, does not match.
    return name.size() > kRenamingSuffix.size() && name.ends_with(kRenamingSuffix);
}

bool FileExists(const std::string& path) { return IsKind(path, FileKind::kRegularFile); }
bool DirectoryExists(const std::string& path) { return IsKind(path, FileKind::kDirectory); }

}  // namespace kerbo::platform
