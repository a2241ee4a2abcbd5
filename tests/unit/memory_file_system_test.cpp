#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini/ini.h"
#include "platform/file_system.h"

namespace kerbo::platform {
namespace {

using test_support::MemoryFileSystem;

constexpr FileStatus kOk = FileStatus::kOk;
constexpr FileStatus kError = FileStatus::kError;

// Its answers as a file system are in file_system_contract_test.cpp.
TEST(MemoryFileSystemTest, TheWorkingDirectoryAlwaysExists) {
    MemoryFileSystem files;
    EXPECT_EQ(files.ReplaceFile("top.ini", "T"), kOk);
    FileKind kind = FileKind::kOther;
    EXPECT_EQ(files.Stat("top.ini", kind), kOk);
    EXPECT_EQ(kind, FileKind::kRegularFile);
    EXPECT_EQ(files.MakeDirectory("d"), kOk);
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
    ini::IniFile unreadable = ini::IniFile::Load("a.ini");
    const ini::IniFile missing = ini::IniFile::Load("none.ini");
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
