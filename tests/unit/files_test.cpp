/*
 * Exercises path joining, kind tests, listing, deletion, directory creation, whole-file reads and
 * atomic replacement on real directory entries. Each test gets its own ScratchDir, fills it, calls
 * one or two functions and then checks both the returned value and what is left on disk. The
 * replacement tests also compare the full list of names, so a leftover temporary file shows up as
 * an extra entry.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kerbo::platform {
namespace {

using test_support::ScratchDir;

TEST(FilesTest, JoinPathPutsOneSeparatorBetween) {
    EXPECT_EQ(JoinPath("scriptfiles/Kerbo/Tracks", "Loop.ini"),
              "scriptfiles/Kerbo/Tracks/Loop.ini");
    EXPECT_EQ(JoinPath("dir", ""), "dir/");
    // An empty directory adds no separator: "/Loop.ini" would turn a relative name into one at the
    // root.
    EXPECT_EQ(JoinPath("", "Loop.ini"), "Loop.ini");
}

// A directory holding one thing of each kind the data code meets.
class FilesKindsTest : public ::testing::Test {
protected:
    // The link targets are relative, so they resolve from the scratch directory itself, wherever
    // it lies. A failed assertion here keeps the test body from running on a half-built directory.
    void SetUp() override {
        dir.Write("file.ini", "x");
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
        ASSERT_EQ(symlink("file.ini", (dir / "link-to-file.ini").c_str()), 0);
        ASSERT_EQ(symlink("sub", (dir / "link-to-dir").c_str()), 0);
        ASSERT_EQ(symlink("none", (dir / "dangling.ini").c_str()), 0);
        ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0666), 0);
    }
    ScratchDir dir;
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
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(dir / c.name), c.file) << c.name;
        EXPECT_EQ(DirectoryExists(dir / c.name), c.directory) << c.name;
    }
}

TEST_F(FilesKindsTest, ListDirectoryGivesEveryEntryWithItsKind) {
    const std::vector<DirectoryEntry> entries = ListDirectory(dir.path());
    std::vector<std::string> listed;
    for (const DirectoryEntry& entry : entries) {
        // An entry that is neither kind gets no suffix, as the dangling link and the FIFO show; a
        // link takes the kind of its target.
        listed.push_back(entry.name + (entry.isDirectory ? " dir" : "") +
                         (entry.isRegularFile ? " file" : ""));
    }
    EXPECT_EQ(listed,
              (std::vector<std::string>{"dangling.ini", "fifo.ini", "file.ini file",
                                        "link-to-dir dir", "link-to-file.ini file", "sub dir"}));
}

TEST(FilesTest, ListDirectorySortsByteOrderAndIsEmptyWhenMissing) {
    ScratchDir dir;
    // The names go in unsorted. The order expected is by unsigned byte: '1' (0x31), 'B' (0x42),
    // '_' (0x5F), 'a' (0x61), 'b', then 0xC8, which a signed comparison would put first.
    for (const char* name : {"b.ini", "B.ini", "\xC8\xFC.ini", "a.ini", "_.ini", "1.ini"}) {
        dir.Write(name, "");
    }
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : ListDirectory(dir.path())) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"1.ini", "B.ini", "_.ini", "a.ini", "b.ini",
                                               "\xC8\xFC.ini"}));
    EXPECT_TRUE(ListDirectory(dir / "missing").empty());
    // A regular file lists as empty too, so an empty result does not prove that the directory
    // exists.
    EXPECT_TRUE(ListDirectory(dir / "a.ini").empty());
}

TEST(FilesTest, DeleteAndCreateReportWhetherTheyActed) {
    ScratchDir dir;
    dir.Write("t.ini", "x");
    EXPECT_TRUE(DeleteFile(dir / "t.ini"));
    EXPECT_FALSE(FileExists(dir / "t.ini"));
    EXPECT_FALSE(DeleteFile(dir / "t.ini"));

    EXPECT_TRUE(CreateDirectory(dir / "Dump"));
    EXPECT_TRUE(DirectoryExists(dir / "Dump"));
    // False also comes back when the directory is already there, so it does not mean that the
    // directory is absent.
    EXPECT_FALSE(CreateDirectory(dir / "Dump"));
    EXPECT_FALSE(CreateDirectory(dir / "a/b"));  // one level only
    EXPECT_FALSE(DeleteFile(dir / "Dump"));
}

TEST(FilesTest, ReadWholeFileReadsBytesAndRefusesWhatIsNoRegularFile) {
    ScratchDir dir;
    // The length is given because the text holds a zero byte; built from a plain C string it would
    // end after nine bytes.
    const std::string bytes("[A]\r\nk=\xC8\xFC\0z\r", 12);
    dir.Write("t.ini", bytes);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);

    // The old text must be replaced, not appended to.
    std::string contents = "stale";
    ASSERT_TRUE(ReadWholeFile(dir / "t.ini", contents));
    EXPECT_EQ(contents, bytes);
    dir.Write("empty", "");
    // An empty file is a success with empty contents; only the return value tells it from a failed
    // read.
    ASSERT_TRUE(ReadWholeFile(dir / "empty", contents));
    EXPECT_EQ(contents, "");

    EXPECT_FALSE(ReadWholeFile(dir / "missing", contents));
    EXPECT_FALSE(ReadWholeFile(dir.path(), contents));
    EXPECT_FALSE(ReadWholeFile(dir / "fifo", contents));  // and does not wait for a writer
}

TEST(FilesTest, ReplaceFileAtomicallyReplacesTheTargetAndKeepsItsMode) {
    ScratchDir dir;
    ASSERT_TRUE(ReplaceFileAtomically(dir / "t.ini", "first"));
    EXPECT_EQ(dir.Read("t.ini"), "first");
    // chmod ignores the umask, so the mode is exactly 0640 before the second replacement.
    ASSERT_EQ(chmod((dir / "t.ini").c_str(), 0640), 0);

    ASSERT_TRUE(ReplaceFileAtomically(dir / "t.ini", "second, longer"));
    EXPECT_EQ(dir.Read("t.ini"), "second, longer");
    struct stat info {};
    ASSERT_EQ(stat((dir / "t.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.ini"});
}

TEST(FilesTest, ReplaceFileAtomicallyFailsCleanly) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
    EXPECT_FALSE(ReplaceFileAtomically(dir / "missing/t.ini", "x"));
    // The target is a directory, which must survive without a temporary file beside it.
    EXPECT_FALSE(ReplaceFileAtomically(dir / "sub", "x"));
    EXPECT_TRUE(DirectoryExists(dir / "sub"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"sub"});
}

TEST(FilesTest, ReplaceFileAtomicallyRemovesItsTemporaryFileWhenWritingFails) {
    ScratchDir dir;
    dir.Write("t.ini", "old");
    // A file-size limit makes the write fail half-way (EFBIG).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit drops; the hard limit stays, so the process may raise the soft one
    // again.
    small.rlim_cur = 4;
    // The default action of SIGXFSZ ends the process; ignored, the write returns an error instead.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process and an
    // early return would leave it in force.
    const bool replaced = ReplaceFileAtomically(dir / "t.ini", "longer than four bytes");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(replaced);
    // The old text is whole, so the new bytes did not go straight into the target.
    EXPECT_EQ(dir.Read("t.ini"), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.ini"});
}

}  // namespace
}  // namespace kerbo::platform
