#include "platform/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini.h"

namespace kerbo::platform {
namespace {

constexpr FileStatus kOk = FileStatus::kOk;
constexpr FileStatus kMissing = FileStatus::kMissing;
constexpr FileStatus kError = FileStatus::kError;

// The answers the data code relies on, as the real file system gives them.
TEST(MemoryFileSystemTest, AnswersAsTheRealOneDoes) {
    MemoryFileSystem files;
    files.AddFile("d/a.ini", "A");
    files.AddDirectory("d/sub");
    std::string contents = "stale";
    EXPECT_EQ(files.ReadFile("d/a.ini", contents), kOk);
    EXPECT_EQ(contents, "A");
    EXPECT_EQ(files.ReadFile("d/none.ini", contents), kMissing);
    EXPECT_EQ(contents, "");
    EXPECT_EQ(files.ReadFile("d/sub", contents), kError);

    EXPECT_EQ(files.ReplaceFile("d/b.ini", "B"), kOk);
    EXPECT_EQ(files.ReplaceFile("e/b.ini", "B"), kMissing);
    EXPECT_EQ(files.ReplaceFile("d/sub", "B"), kError);
    EXPECT_EQ(files.ReplaceFile("top.ini", "T"), kOk);  // the working directory

    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(files.ListDirectory("d", entries), kOk);
    std::vector<std::string> listed;
    for (const DirectoryEntry& e : entries) {
        listed.push_back(e.name + (e.isDirectory ? " dir" : "") + (e.isRegularFile ? " file" : ""));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"a.ini file", "b.ini file", "sub dir"}));
    EXPECT_EQ(files.ListDirectory("e", entries), kMissing);
    EXPECT_EQ(files.ListDirectory("d/a.ini", entries), kError);

    EXPECT_EQ(files.RemoveFile("d/b.ini"), kOk);
    EXPECT_EQ(files.RemoveFile("d/b.ini"), kMissing);
    EXPECT_EQ(files.RemoveFile("d/sub"), kError);
    EXPECT_EQ(files.MakeDirectory("d/new"), kOk);
    EXPECT_EQ(files.MakeDirectory("d/new"), kError);
    EXPECT_EQ(files.MakeDirectory("x/y"), kMissing);

    FileKind kind = FileKind::kOther;
    EXPECT_EQ(files.Stat("d/a.ini", kind), kOk);
    EXPECT_EQ(kind, FileKind::kRegularFile);
    EXPECT_EQ(files.Stat("d/new", kind), kOk);
    EXPECT_EQ(kind, FileKind::kDirectory);
    EXPECT_EQ(files.Stat("d/b.ini", kind), kMissing);
}

TEST(MemoryFileSystemTest, InjectedFailuresAnswerError) {
    MemoryFileSystem files;
    files.AddFile("a.ini", "[A]\nk=1\n");
    files.FailReads("a.ini");
    files.FailWrites("b.ini");
    std::string contents;
    EXPECT_EQ(files.ReadFile("a.ini", contents), kError);
    FileKind kind = FileKind::kOther;
    EXPECT_EQ(files.Stat("a.ini", kind), kOk);  // an unreadable file is still there
    EXPECT_EQ(files.ReplaceFile("b.ini", "x"), kError);
    EXPECT_EQ(files.Contents("b.ini"), nullptr);
}

// The INI store takes its answers from the file system in use: a file that
// is there but cannot be read is never replaced.
TEST(MemoryFileSystemTest, TheIniStoreNeverReplacesAFileItCouldNotRead) {
    MemoryFileSystem files;
    files.AddFile("a.ini", "[A]\nk=1\n");
    files.FailReads("a.ini");
    SetFileSystem(&files);
    IniFile unreadable = IniFile::Load("a.ini");
    const IniFile missing = IniFile::Load("none.ini");
    unreadable.Set("A", "k", "2");
    const bool saved = unreadable.Save("a.ini");
    SetFileSystem(nullptr);
    EXPECT_TRUE(unreadable.readFailed());
    EXPECT_FALSE(missing.readFailed());
    EXPECT_FALSE(missing.existed());
    EXPECT_FALSE(saved);
    EXPECT_EQ(*files.Contents("a.ini"), "[A]\nk=1\n");
}

}  // namespace
}  // namespace kerbo::platform
