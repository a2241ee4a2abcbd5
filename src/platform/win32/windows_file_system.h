// The real file system on Windows, on the Win32 file API. Paths are in the
// system's ANSI code page (GBK on the servers this runs on): the "A"
// functions.
#pragma once

#include "platform/file_system.h"

namespace kerbo::platform {

// ReplaceFile writes a temporary file in the target's directory (CREATE_NEW
// under a name that does not end in ".ini", see IsTemporaryFileName),
// flushes it with FlushFileBuffers and moves it over the target with
// MoveFileEx(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); on any
// failure the temporary file is removed.
class WindowsFileSystem : public FileSystem {
public:
    FileStatus ReadFile(const std::string& path, std::string& contents) override;
    FileStatus ReplaceFile(const std::string& path, std::string_view contents) override;
    FileStatus RemoveFile(const std::string& path) override;
    FileStatus RenameFile(const std::string& from, const std::string& to) override;
    FileStatus MakeDirectory(const std::string& path) override;
    FileStatus ListDirectory(const std::string& path,
                             std::vector<DirectoryEntry>& entries) override;
    FileStatus Stat(const std::string& path, FileKind& kind) override;
};

}  // namespace kerbo::platform
