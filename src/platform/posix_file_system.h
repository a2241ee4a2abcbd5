// The real file system on POSIX systems.
#pragma once

#include "platform/file_system.h"

namespace kerbo::platform {

// ReplaceFile writes a temporary file in the target's directory (created
// with O_EXCL under a name that does not end in ".ini", see
// IsTemporaryFileName), flushes it to disk and renames it over the target;
// on any failure the temporary file is removed.
class PosixFileSystem : public FileSystem {
public:
    FileStatus ReadFile(const std::string& path, std::string& contents) override;
    FileStatus ReplaceFile(const std::string& path, std::string_view contents) override;
    FileStatus RemoveFile(const std::string& path) override;
    FileStatus RenameFile(const std::string& from, const std::string& to) override;
    FileStatus MakeDirectory(const std::string& path) override;
    FileStatus ListDirectory(const std::string& path,
                             std::vector<DirectoryEntry>& entries) override;
    FileStatus Stat(const std::string& path, FileKind& kind) override;
    FileStatus Identify(const std::string& path, FileIdentity& identity) override;
};

}  // namespace kerbo::platform
