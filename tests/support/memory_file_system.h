// A file system held in memory, for unit tests: files and directories by
// their exact path text, with failures injected per path. The working
// directory ("" as a parent) always exists. A test stand-in, so outside
// the module's namespaces (module.no_test_code keeps it out of the module).
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace kerbo::test_support {

class MemoryFileSystem : public platform::FileSystem {
public:
    platform::FileStatus ReadFile(const std::string& path, std::string& contents) override;
    platform::FileStatus ReplaceFile(const std::string& path, std::string_view contents) override;
    platform::FileStatus RemoveFile(const std::string& path) override;
    platform::FileStatus RenameFile(const std::string& from, const std::string& to) override;
    platform::FileStatus MakeDirectory(const std::string& path) override;
    platform::FileStatus ListDirectory(const std::string& path,
                                       std::vector<platform::DirectoryEntry>& entries) override;
    platform::FileStatus Stat(const std::string& path, platform::FileKind& kind) override;

    // Set-up without the checks: parents are made as needed.
    void AddFile(const std::string& path, std::string_view contents);
    void AddDirectory(const std::string& path);
    // Every later call on the path answers kError (as for a file without
    // read permission, or a full disk when writing).
    void FailReads(const std::string& path) { failingReads_.insert(path); }
    void FailWrites(const std::string& path) { failingWrites_.insert(path); }

    // The file's bytes; nullptr when there is no such file.
    const std::string* Contents(const std::string& path) const;

private:
    bool HasDirectory(const std::string& path) const;

    std::map<std::string, std::string> files_;
    std::set<std::string> directories_;
    std::set<std::string> failingReads_;
    std::set<std::string> failingWrites_;
};

}  // namespace kerbo::test_support
