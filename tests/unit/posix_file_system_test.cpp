// What only the POSIX file system shows: links, FIFOs, a file-size limit;
// its share of the common contract is in file_system_contract_test.cpp.
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/path.h"
#include "scratch_dir.h"

namespace kerbo::platform {
namespace {

using test_support::ScratchDir;

constexpr FileStatus kOk = FileStatus::kOk;
constexpr FileStatus kMissing = FileStatus::kMissing;
constexpr FileStatus kError = FileStatus::kError;

// An empty directory adds no separator, so "Loop.ini" stays relative instead of turning into
// "/Loop.ini"; an empty name still gets one.
TEST(FilesTest, JoinPathPutsOneSeparatorBetween) {
    EXPECT_EQ(JoinPath("scriptfiles/Kerbo/Tracks", "Loop.ini"),
              "scriptfiles/Kerbo/Tracks/Loop.ini");
    EXPECT_EQ(JoinPath("dir", ""), "dir/");
    EXPECT_EQ(JoinPath("", "Loop.ini"), "Loop.ini");
    EXPECT_EQ(DirectoryOf("a/b/c.ini"), "a/b");
    EXPECT_EQ(FileNameOf("a/b/c.ini"), "c.ini");
    EXPECT_EQ(DirectoryOf("c.ini"), "");
    EXPECT_EQ(FileNameOf("c.ini"), "c.ini");
}

TEST(FilesTest, TemporaryFileNamesAreKnownByTheirPatternOnly) {
    EXPECT_EQ(TemporaryFileName("T/a.ini", 12, 3), "T/a.ini.tmp-12-3");
    EXPECT_TRUE(IsTemporaryFileName("a.ini.tmp-12-3"));
    // Near misses, each wrong in one way: a number is absent or empty, holds a letter, nothing
    // stands before ".tmp-", or text follows the second number.
    for (const char* name : {"a.ini", "a.ini.tmp-", "a.ini.tmp-12", "a.ini.tmp-12-", "a.ini.tmp--3",
                             "a.ini.tmp-1x-3", ".tmp-1-2", "a.tmp-1-2.ini"}) {
        EXPECT_FALSE(IsTemporaryFileName(name)) << name;
    }
}

// A directory holding one thing of each kind the data code meets.
class FilesKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("file.ini", "x");
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
        // The link targets are relative, so they resolve against the scratch directory whatever
        // the working directory is.
        ASSERT_EQ(symlink("file.ini", (dir / "link-to-file.ini").c_str()), 0);
        ASSERT_EQ(symlink("sub", (dir / "link-to-dir").c_str()), 0);
        ASSERT_EQ(symlink("none", (dir / "dangling.ini").c_str()), 0);
        ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0666), 0);
    }
    ScratchDir dir;
    PosixFileSystem files;
};

TEST_F(FilesKindsTest, ExistenceTestsFollowLinksAndTellFilesFromDirectories) {
    struct Case {
        const char* name;
        bool file;
        bool directory;
    };
    const std::vector<Case> cases = {
        {"file.ini", true, false},         {"sub", false, true},
        {"link-to-file.ini", true, false}, {"link-to-dir", false, true},
        {"dangling.ini", false, false},    {"fifo.ini", false, false},
        {"missing", false, false},
    };
    // FileExists and DirectoryExists take no file system argument and ask the installed one. The
    // pointer refers to a fixture member, so it must be taken out again before the fixture is
    // destroyed.
    SetFileSystem(&files);
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(dir / c.name), c.file) << c.name;
        EXPECT_EQ(DirectoryExists(dir / c.name), c.directory) << c.name;
    }
    SetFileSystem(nullptr);
    // Starting from kRegularFile shows that Stat really wrote kOther for the FIFO.
    FileKind kind = FileKind::kRegularFile;
    EXPECT_EQ(files.Stat(dir / "fifo.ini", kind), kOk);
    EXPECT_EQ(kind, FileKind::kOther);
    EXPECT_EQ(files.Stat(dir / "dangling.ini", kind), kMissing);
    // A path that runs through a regular file counts as missing, not as an error.
    EXPECT_EQ(files.Stat(dir / "file.ini/x", kind), kMissing);
}

TEST_F(FilesKindsTest, ListDirectoryGivesEveryEntryWithItsKind) {
    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(files.ListDirectory(dir.path(), entries), kOk);
    std::vector<std::string> listed;
    for (const DirectoryEntry& entry : entries) {
        listed.push_back(entry.name + (entry.isDirectory ? " dir" : "") +
                         (entry.isRegularFile ? " file" : ""));
    }
    // The comparison depends on order, so entries must come sorted by name. Links carry the kind
    // of their target; the dangling link and the FIFO are listed with neither flag.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"dangling.ini", "fifo.ini", "file.ini file",
                                        "link-to-dir dir", "link-to-file.ini file", "sub dir"}));
}

TEST(FilesTest, ReadFileRefusesFifosAndDanglingLinks) {
    ScratchDir dir;
    PosixFileSystem files;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(symlink("none", (dir / "dangling").c_str()), 0);
    // The stale text proves that a failed read empties the output instead of leaving the caller
    // old contents.
    std::string contents = "stale";
    EXPECT_EQ(files.ReadFile(dir / "fifo", contents), kError);  // and does not wait for a writer
    EXPECT_EQ(contents, "");
    contents = "stale";
    // Unlike Stat, which calls a dangling link missing, a read reports an error here.
    EXPECT_EQ(files.ReadFile(dir / "dangling", contents), kError);
    EXPECT_EQ(contents, "");
}

TEST(FilesTest, ReplaceFileRemovesItsTemporaryFileWhenWritingFails) {
    ScratchDir dir;
    PosixFileSystem files;
    dir.Write("t.ini", "old");
    // A file-size limit makes the write fail half-way (EFBIG).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the saved value can be set again
    // without privileges.
    small.rlim_cur = 4;
    // By default SIGXFSZ ends the process; with the signal ignored, the write returns an error
    // that ReplaceFile can handle.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileStatus replaced = files.ReplaceFile(dir / "t.ini", "longer than four bytes");
    // The limit holds for the whole process, so it is lifted before anything else writes a file, a
    // failure report included.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(replaced, kError);
    EXPECT_EQ(dir.Read("t.ini"), "old");
    // The old text is intact and no temporary name is left beside it.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.ini"});
}

}  // namespace
}  // namespace kerbo::platform
