// The Windows file system's save against files that others hold open.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "scratch_dir.h"

namespace kerbo {
namespace {

using platform::DirectoryEntry;
using platform::FileStatus;
using test_support::ScratchDir;

std::string Names(const ScratchDir& scratch) {
    std::vector<DirectoryEntry> entries;
    EXPECT_EQ(platform::PlatformFiles().ListDirectory(scratch.path(), entries), FileStatus::kOk);
    std::string names;
    for (const DirectoryEntry& entry : entries) names += entry.name + " ";
    return names;
}

// A thread ended inside MoveFileEx at the process's end leaves a handle with
// delete access and full sharing open on the file it moved; that must not
// block the saves after it. Without delete sharing the save is refused and
// the old file stays.
TEST(WindowsFileSystemTest, ASaveReplacesAFileHeldOpenWithDeleteSharingOnly) {
    struct Case {
        const char* name;
        DWORD access;  // of the holder
        DWORD sharing;
        FileStatus saved;
        const char* after;
    };
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const Case cases[] = {
        {"held open to be moved", DELETE | SYNCHRONIZE, all, FileStatus::kOk, "new"},
        {"held open to be read", GENERIC_READ, all, FileStatus::kOk, "new"},
        {"held open without delete sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         FileStatus::kError, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir scratch;
        const std::string path = scratch / "a.ini";
        scratch.Write("a.ini", "old");
        const HANDLE holder = CreateFileA(path.c_str(), c.access, c.sharing, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_EQ(platform::PlatformFiles().ReplaceFile(path, "new"), c.saved);
        CloseHandle(holder);
        EXPECT_EQ(scratch.Read("a.ini"), c.after);
        EXPECT_EQ(Names(scratch), "a.ini ");  // nothing left beside it
    }
}

}  // namespace
}  // namespace kerbo
