// What file_system.h promises, asked of every file system the plugin runs
// on: the platform's own, the in-memory one the tests use, and the
// write-behind layer over the platform's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform_file_system.h"
#include "platform/write_behind_file_system.h"
#include "scratch_dir.h"
#include "support/memory_file_system.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace kerbo::platform {
namespace {

using test_support::MemoryFileSystem;
using test_support::ScratchDir;

// The three short names let the case tables and expectations below read as plain answers. In these
// tests kMissing means nothing is at the path or its parent directory is not there, and kError
// that something is there which does not allow the call.
constexpr FileStatus kOk = FileStatus::kOk;
constexpr FileStatus kMissing = FileStatus::kMissing;
constexpr FileStatus kError = FileStatus::kError;

#if defined(_WIN32)
// With these three false, the tests write no names that differ only in case, skip the permission
// check and expect Identify to answer kError.
constexpr bool kPlatformNamesHaveCase = false;
constexpr bool kPlatformHasModes = false;
constexpr bool kPlatformIdentifies = false;
#else
constexpr bool kPlatformNamesHaveCase = true;
constexpr bool kPlatformHasModes = true;
constexpr bool kPlatformIdentifies = true;
#endif

// Each subject: `files` working below `root`, and Settle() waiting until
// what was handed over is on disk.
struct PlatformFiles {
    // This becomes the readable part of the test names, through SubjectNames below.
    static constexpr const char* kName = "Platform";
    static constexpr bool kNamesHaveCase = kPlatformNamesHaveCase;
    static constexpr bool kHasModes = kPlatformHasModes;
    static constexpr bool kIdentifies = kPlatformIdentifies;
    ScratchDir dir;
    PlatformFileSystem files;
    const std::string& root() const { return dir.path(); }
    // Nothing to wait for here; the empty body lets the shared tests call Settle() on any subject.
    void Settle() {}
};

// Lives in memory, so there is no scratch directory and the root is just a name. That name has to
// be made a directory before a test can write below it.
struct MemoryFiles {
    static constexpr const char* kName = "Memory";
    static constexpr bool kNamesHaveCase = true;
    static constexpr bool kHasModes = false;
    static constexpr bool kIdentifies = false;
    // The body runs after all members are built, so `files` is ready although it is declared
    // further down.
    MemoryFiles() { files.AddDirectory(root()); }
    MemoryFileSystem files;
    std::string root() const { return "root"; }
    void Settle() {}
};

// The flags are the platform's, since what this layer accepts ends up on the platform's file
// system.
struct WriteBehindFiles {
    static constexpr const char* kName = "WriteBehind";
    static constexpr bool kNamesHaveCase = kPlatformNamesHaveCase;
    static constexpr bool kHasModes = kPlatformHasModes;
    static constexpr bool kIdentifies = kPlatformIdentifies;
    ScratchDir dir;  // outlives the layer, which drains when it goes
    PlatformFileSystem disk;
    // Built from `disk`, so it must be declared after it. Members go in reverse order, which means
    // the layer is destroyed while `disk` and `dir` still exist.
    WriteBehindFileSystem files{disk};
    const std::string& root() const { return dir.path(); }
    void Settle() { files.Drain(); }
};

// GoogleTest makes a new fixture object for each test, so a test starts with a fresh subject and
// may reuse names such as t.ini.
template <typename Subject>
class FileSystemContractTest : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return subject.root() + "/" + name; }
    void Write(const std::string& name, std::string_view bytes) {
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on and
        // its later reads report the rest.
        ASSERT_EQ(files.ReplaceFile(At(name), bytes), kOk) << name;
    }
    std::string Read(const std::string& name) {
        std::string contents;
        // EXPECT rather than ASSERT, because an ASSERT needs a function that returns void. After a
        // failure the caller gets whatever ReadFile left in the string.
        EXPECT_EQ(files.ReadFile(At(name), contents), kOk) << name;
        return contents;
    }
    // The names below the root, as listed.
    std::vector<std::string> Names() {
        std::vector<DirectoryEntry> entries;
        EXPECT_EQ(files.ListDirectory(subject.root(), entries), kOk);
        std::vector<std::string> names;
        // The order is kept as listed, so comparing the result with a vector checks the sorting as
        // well as the names.
        for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
        return names;
    }

    Subject subject;
    // Refers to the subject's member through the base interface, so the tests call what the plugin
    // calls. It must stay below `subject`, as members are initialised in the order they are
    // declared.
    FileSystem& files = subject.files;
};

struct SubjectNames {
    template <typename Subject>
    static std::string GetName(int) {
        return Subject::kName;
    }
};

using Subjects = ::testing::Types<PlatformFiles, MemoryFiles, WriteBehindFiles>;
// Runs each TYPED_TEST below once per subject. The fixture depends on the type parameter, which is
// why test bodies reach its members through this->.
TYPED_TEST_SUITE(FileSystemContractTest, Subjects, SubjectNames);

TYPED_TEST(FileSystemContractTest, ReadFileGivesTheBytesOrSaysWhyNot) {
    // The length is given because the bytes contain a NUL: without it the string would end after 9
    // of the 12 bytes. The CR LF pair, the lone CR at the end and the bytes above 0x7F must come
    // back untouched, so no text translation may happen.
    const std::string bytes("[A]\r\nk=\xC8\xFC\0z\r", 12);
    this->Write("t.ini", bytes);
    this->Write("empty", "");
    ASSERT_EQ(this->files.MakeDirectory(this->At("sub")), kOk);
    EXPECT_EQ(this->Read("t.ini"), bytes);
    EXPECT_EQ(this->Read("empty"), "");

    struct Case {
        const char* name;
        FileStatus status;
    };
    const std::vector<Case> cases = {
        {"missing", kMissing},  // nothing there
        {"t.ini/x", kMissing},  // a file on the way is no directory
        {"sub", kError},        // something there, but no file
    };
    for (const Case& c : cases) {
        // Starts out filled, so the check below proves that a failed read empties the caller's
        // string.
        std::string contents = "stale";
        EXPECT_EQ(this->files.ReadFile(this->At(c.name), contents), c.status) << c.name;
        EXPECT_EQ(contents, "") << c.name;
    }
}

// Every answer but kOk notes why, for the console line after a failure; a
// call that succeeds leaves the last reason alone.
TYPED_TEST(FileSystemContractTest, EveryFailureNotesTheSystemsReason) {
    this->Write("t.ini", "x");
    ASSERT_EQ(this->files.MakeDirectory(this->At("sub")), kOk);
    std::string contents;
    std::vector<DirectoryEntry> entries;
    FileKind kind = FileKind::kOther;
    struct Case {
        const char* call;
        std::function<FileStatus()> run;
        const char* posixReason;
    };
    FileSystem& files = this->files;
    const auto at = [this](const char* name) { return this->At(name); };
    const std::vector<Case> cases = {
        {"read missing", [&] { return files.ReadFile(at("none"), contents); },
         "No such file or directory"},
        {"read directory", [&] { return files.ReadFile(at("sub"), contents); }, "Is a directory"},
        {"replace in missing directory", [&] { return files.ReplaceFile(at("no/t.ini"), "x"); },
         "No such file or directory"},
        {"replace a directory", [&] { return files.ReplaceFile(at("sub"), "x"); },
         "Is a directory"},
        {"remove missing", [&] { return files.RemoveFile(at("none")); },
         "No such file or directory"},
        {"rename missing", [&] { return files.RenameFile(at("none"), at("u.ini")); },
         "No such file or directory"},
        {"make existing", [&] { return files.MakeDirectory(at("sub")); }, "File exists"},
        {"list a file", [&] { return files.ListDirectory(at("t.ini"), entries); },
         "Not a directory"},
        {"stat missing", [&] { return files.Stat(at("none"), kind); }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Clears the reason left by the case before. Remove and rename of a missing file expect
        // the same text, so a rename that noted nothing would otherwise pass on the remove's
        // reason.
        NoteFileFailure("");
        EXPECT_NE(c.run(), kOk) << c.call;
        // Taken with no Settle() after the call: the write-behind layer too must know the failure
        // and its reason when it answers, not once its writer gets there.
        const std::string reason = LastFileFailure();
#if defined(_WIN32)
        // The wording is the system's own on Windows, so it is enough that there is one.
        EXPECT_FALSE(reason.empty()) << c.call;
#else
        EXPECT_EQ(reason, c.posixReason) << c.call;
#endif
        // A successful read between the two looks at the reason shows that success does not
        // overwrite it.
        EXPECT_EQ(files.ReadFile(at("t.ini"), contents), kOk);
        EXPECT_EQ(LastFileFailure(), reason) << c.call;
    }
}

TYPED_TEST(FileSystemContractTest, ReplaceFileReplacesTheTargetKeepsItsModeAndLeavesNothingElse) {
    this->Write("t.ini", "first");
    // Read before Settle(), so the write-behind layer must give back the bytes just handed to it,
    // whether or not they have reached the disk.
    EXPECT_EQ(this->Read("t.ini"), "first");
#if !defined(_WIN32)
    // chmod goes to the disk directly, past the layer, so the file has to be there first.
    this->subject.Settle();
    if (TypeParam::kHasModes) {
        ASSERT_EQ(chmod(this->At("t.ini").c_str(), 0640), 0);
    }
#endif
    this->Write("t.ini", "second, longer");
    EXPECT_EQ(this->Read("t.ini"), "second, longer");
    this->subject.Settle();
    // Exactly one name may be listed: a temporary file left beside the target would show up here.
    EXPECT_EQ(this->Names(), std::vector<std::string>{"t.ini"});
#if !defined(_WIN32)
    if (TypeParam::kHasModes) {
        struct stat info {};
        ASSERT_EQ(stat(this->At("t.ini").c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
#endif
}

TYPED_TEST(FileSystemContractTest, ReplaceFileFailsCleanly) {
    ASSERT_EQ(this->files.MakeDirectory(this->At("sub")), kOk);
    EXPECT_EQ(this->files.ReplaceFile(this->At("missing/t.ini"), "x"), kMissing);
    EXPECT_EQ(this->files.ReplaceFile(this->At("sub"), "x"), kError);
    // The refusals above were answered at once; settling makes sure that no late write touches the
    // directory or adds a file.
    this->subject.Settle();
    FileKind kind = FileKind::kOther;
    ASSERT_EQ(this->files.Stat(this->At("sub"), kind), kOk);
    EXPECT_EQ(kind, FileKind::kDirectory);
    EXPECT_EQ(this->Names(), std::vector<std::string>{"sub"});
}

TYPED_TEST(FileSystemContractTest, RemoveAndMakeReportWhetherTheyActed) {
    FileSystem& files = this->files;
    FileKind kind = FileKind::kOther;
    this->Write("t.ini", "x");
    EXPECT_EQ(files.RemoveFile(this->At("t.ini")), kOk);
    EXPECT_EQ(files.Stat(this->At("t.ini"), kind), kMissing);
    // The second removal finds nothing, which tells a caller that it was not the one that removed
    // the file.
    EXPECT_EQ(files.RemoveFile(this->At("t.ini")), kMissing);

    EXPECT_EQ(files.MakeDirectory(this->At("Dump")), kOk);
    ASSERT_EQ(files.Stat(this->At("Dump"), kind), kOk);
    EXPECT_EQ(kind, FileKind::kDirectory);
    EXPECT_EQ(files.MakeDirectory(this->At("Dump")), kError);
    EXPECT_EQ(files.MakeDirectory(this->At("a/b")), kMissing);  // one level only
    EXPECT_EQ(files.RemoveFile(this->At("Dump")), kError);
    this->subject.Settle();
    EXPECT_EQ(this->Names(), std::vector<std::string>{"Dump"});
}

TYPED_TEST(FileSystemContractTest, RenameFileMovesTheFileOverTheTarget) {
    FileSystem& files = this->files;
    this->Write("a.ini", "A");
    this->Write("b.ini", "B");
    EXPECT_EQ(files.RenameFile(this->At("a.ini"), this->At("b.ini")), kOk);
    EXPECT_EQ(this->Read("b.ini"), "A");
    FileKind kind = FileKind::kOther;
    // The old name must be gone at once, before the rename has been settled.
    EXPECT_EQ(files.Stat(this->At("a.ini"), kind), kMissing);
    this->subject.Settle();
    EXPECT_EQ(this->Names(), std::vector<std::string>{"b.ini"});

    ASSERT_EQ(files.MakeDirectory(this->At("sub")), kOk);
    // a.ini was moved away above, so it is a missing source now. The next line refuses a directory
    // as the source, and neither attempt may leave a c.ini.
    EXPECT_EQ(files.RenameFile(this->At("a.ini"), this->At("c.ini")), kMissing);
    EXPECT_EQ(files.RenameFile(this->At("sub"), this->At("c.ini")), kError);
    this->subject.Settle();
    EXPECT_EQ(this->Names(), (std::vector<std::string>{"b.ini", "sub"}));
}

// On a file system without case both names are one file; on one with case
// the rename is an ordinary one. Either way one name is left.
TYPED_TEST(FileSystemContractTest, ACaseOnlyRenameLeavesTheFileUnderTheNewName) {
    this->Write("loop.ini", "L");
    EXPECT_EQ(this->files.RenameFile(this->At("loop.ini"), this->At("Loop.ini")), kOk);
    this->subject.Settle();
    // The listing proves the new spelling; where case does not count, the read below would succeed
    // under either name.
    EXPECT_EQ(this->Names(), std::vector<std::string>{"Loop.ini"});
    EXPECT_EQ(this->Read("Loop.ini"), "L");
}

TYPED_TEST(FileSystemContractTest, ListDirectorySortsByteOrderAndTellsTheKinds) {
    // Byte order compares unsigned values: '1' is 0x31, 'B' 0x42, '_' 0x5F, 'a' 0x61 and \xC8
    // comes last. Compared as signed characters, \xC8 would come first.
    std::vector<std::string> names = {"b.ini", "\xC8\xFC.ini", "a.ini", "_.ini", "1.ini"};
    std::vector<std::string> sorted = {"1.ini", "_.ini", "a.ini", "b.ini", "\xC8\xFC.ini"};
    // Where case does not count, B.ini would be the same file as b.ini, so it is added only where
    // they are two. Its place is second, between 1.ini and _.ini.
    if (TypeParam::kNamesHaveCase) {
        names.push_back("B.ini");
        sorted.insert(sorted.begin() + 1, "B.ini");
    }
    for (const std::string& name : names) this->Write(name, "");
    EXPECT_EQ(this->Names(), sorted);

    ASSERT_EQ(this->files.MakeDirectory(this->At("sub")), kOk);
    std::vector<DirectoryEntry> entries;
    ASSERT_EQ(this->files.ListDirectory(this->subject.root(), entries), kOk);
    std::vector<std::string> kinds;
    for (const DirectoryEntry& entry : entries) {
        // Two separate tests, not an else: an entry that claims both kinds or neither gives a line
        // too many or too few, and the comparison fails.
        if (entry.isDirectory) kinds.push_back(entry.name + " dir");
        if (entry.isRegularFile) kinds.push_back(entry.name + " file");
    }
    // 's' sorts after 'b' and before \xC8, so the directory goes just before the last name.
    sorted.insert(sorted.end() - 1, "sub");
    for (std::string& name : sorted) name += name == "sub" ? " dir" : " file";
    EXPECT_EQ(kinds, sorted);

    EXPECT_EQ(this->files.ListDirectory(this->At("missing"), entries), kMissing);
    EXPECT_TRUE(entries.empty());
    // Fills the list again, so that the next check shows the failed call emptying it.
    ASSERT_EQ(this->files.ListDirectory(this->subject.root(), entries), kOk);
    EXPECT_EQ(this->files.ListDirectory(this->At("a.ini"), entries), kError);
    EXPECT_TRUE(entries.empty());
}

TYPED_TEST(FileSystemContractTest, StatTellsFilesFromDirectories) {
    this->Write("file.ini", "x");
    ASSERT_EQ(this->files.MakeDirectory(this->At("sub")), kOk);
    struct Case {
        const char* name;
        FileStatus status;
        FileKind kind;
    };
    const std::vector<Case> cases = {
        {"file.ini", kOk, FileKind::kRegularFile},
        {"sub", kOk, FileKind::kDirectory},
        {"missing", kMissing, FileKind::kOther},
        {"file.ini/x", kMissing, FileKind::kOther},
    };
    for (const Case& c : cases) {
        FileKind kind = FileKind::kOther;
        EXPECT_EQ(this->files.Stat(this->At(c.name), kind), c.status) << c.name;
        // The kind in the rows for missing paths is a placeholder and is not compared.
        if (c.status == kOk) {
            EXPECT_EQ(kind, c.kind) << c.name;
        }
    }
}

// A writer trusts a copy of a file only while the file's identity is the
// one it left: each write must change it, and a file system that cannot
// tell must say so.
TYPED_TEST(FileSystemContractTest, IdentifyTellsOneVersionFromTheNextOrRefuses) {
    FileSystem& files = this->files;
    this->Write("t.ini", "first");
    // Settled first, so the identity taken is that of the file on disk and not of a write still
    // waiting.
    this->subject.Settle();
    FileIdentity first;
    const FileStatus identified = files.Identify(this->At("t.ini"), first);
    if (!TypeParam::kIdentifies) {
        EXPECT_EQ(identified, kError);
        // A refusal also leaves the identity at its default value, so it cannot be mistaken for
        // that of a real version.
        EXPECT_EQ(first, FileIdentity{});
        return;
    }
    ASSERT_EQ(identified, kOk);
    EXPECT_EQ(first.size, 5u);
    this->Write("t.ini", "second");
    FileIdentity second;
    // There is no Settle() after the second write: the answer must already describe the new
    // version, 6 bytes for "second" after 5 for "first".
    ASSERT_EQ(files.Identify(this->At("t.ini"), second), kOk);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size, 6u);

    FileIdentity none;
    EXPECT_EQ(files.Identify(this->At("missing"), none), kMissing);
    ASSERT_EQ(files.MakeDirectory(this->At("sub")), kOk);
    EXPECT_EQ(files.Identify(this->At("sub"), none), kError);
}

}  // namespace
}  // namespace kerbo::platform
