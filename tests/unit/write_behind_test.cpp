#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/write_behind_file_system.h"
#include "scratch_dir.h"
#include "support/memory_file_system.h"

namespace kerbo::testing {
namespace {

using platform::DirectoryEntry;
using platform::FailedWrite;
using platform::FileKind;
using platform::FileStatus;
using platform::WriteBehindFileSystem;
using test_support::MemoryFileSystem;
using ::testing::ElementsAre;

// A memory file system that two threads may call, records every write, and
// can hold every thread but the test's own at its next write until the test
// lets it go.
class GatedFileSystem : public platform::FileSystem {
public:
    FileStatus ReadFile(const std::string& path, std::string& contents) override {
        const std::lock_guard lock(mutex_);
        return files.ReadFile(path, contents);
    }
    FileStatus ReplaceFile(const std::string& path, std::string_view contents) override {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_ || std::this_thread::get_id() == holder_; });
        writes.push_back(path + "=" + std::string(contents));
        return files.ReplaceFile(path, contents);
    }
    FileStatus RemoveFile(const std::string& path) override {
        const std::lock_guard lock(mutex_);
        writes.push_back("-" + path);
        return files.RemoveFile(path);
    }
    FileStatus RenameFile(const std::string& from, const std::string& to) override {
        const std::lock_guard lock(mutex_);
        writes.push_back(from + ">" + to);
        return files.RenameFile(from, to);
    }
    FileStatus MakeDirectory(const std::string& path) override {
        const std::lock_guard lock(mutex_);
        return files.MakeDirectory(path);
    }
    FileStatus ListDirectory(const std::string& path,
                             std::vector<DirectoryEntry>& entries) override {
        FileStatus status;
        {
            const std::lock_guard lock(mutex_);
            status = files.ListDirectory(path, entries);
        }
        if (afterList) afterList();
        return status;
    }
    FileStatus Stat(const std::string& path, FileKind& kind) override {
        const std::lock_guard lock(mutex_);
        return files.Stat(path, kind);
    }

    void Hold() {
        const std::lock_guard lock(mutex_);
        held_ = true;
        holder_ = std::this_thread::get_id();
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Waits until the I/O thread has entered `count` writes.
    void WaitForWrites(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    std::vector<std::string> Writes() {
        const std::lock_guard lock(mutex_);
        return writes;
    }
    std::string Contents(const std::string& path) {
        const std::lock_guard lock(mutex_);
        const std::string* contents = files.Contents(path);
        return contents ? *contents : "<none>";
    }

    MemoryFileSystem files;
    std::vector<std::string> writes;
    // Runs once a listing is read, before it is returned.
    std::function<void()> afterList;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::thread::id holder_;
    int entered_ = 0;
};

class WriteBehindTest : public ::testing::Test {
protected:
    void SetUp() override {
        disk.files.AddDirectory("d");
        disk.files.AddFile("d/old.ini", "old");
    }
    std::string Read(WriteBehindFileSystem& files, const std::string& path) {
        std::string contents;
        const FileStatus status = files.ReadFile(path, contents);
        return status == FileStatus::kOk ? contents : "<missing>";
    }
    std::vector<std::string> Names(WriteBehindFileSystem& files) {
        std::vector<DirectoryEntry> entries;
        EXPECT_EQ(files.ListDirectory("d", entries), FileStatus::kOk);
        std::vector<std::string> names;
        for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
        return names;
    }
    GatedFileSystem disk;
};

TEST_F(WriteBehindTest, ReadsListsAndChecksSeeWhatIsStillQueued) {
    WriteBehindFileSystem files(disk);
    disk.Hold();
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A1"), FileStatus::kOk);
    ASSERT_EQ(files.RemoveFile("d/old.ini"), FileStatus::kOk);
    disk.WaitForWrites(1);  // a.ini is being written, the removal waits

    EXPECT_EQ(Read(files, "d/a.ini"), "A1");
    EXPECT_EQ(Read(files, "d/old.ini"), "<missing>");
    FileKind kind = FileKind::kOther;
    EXPECT_EQ(files.Stat("d/a.ini", kind), FileStatus::kOk);
    EXPECT_EQ(kind, FileKind::kRegularFile);
    EXPECT_EQ(files.Stat("d/old.ini", kind), FileStatus::kMissing);
    EXPECT_THAT(Names(files), ElementsAre("a.ini"));
    EXPECT_EQ(disk.Contents("d/old.ini"), "old");  // nothing reached the disk yet

    disk.Release();
    files.Drain();
    EXPECT_EQ(disk.Contents("d/a.ini"), "A1");
    EXPECT_EQ(disk.Contents("d/old.ini"), "<none>");
    EXPECT_EQ(Read(files, "d/a.ini"), "A1");
    EXPECT_THAT(Names(files), ElementsAre("a.ini"));
}

TEST_F(WriteBehindTest, TheNewestBytesWinAndFilesAreRenamedInSaveOrder) {
    WriteBehindFileSystem files(disk);
    disk.Hold();
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A1"), FileStatus::kOk);
    disk.WaitForWrites(1);  // A1 is being written: it lands, then the newest
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A2"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/b.ini", "B1"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A3"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/c.ini", "C1"), FileStatus::kOk);
    EXPECT_EQ(Read(files, "d/a.ini"), "A3");
    disk.Release();
    files.Drain();
    EXPECT_THAT(disk.Writes(), ElementsAre("d/a.ini=A1", "d/b.ini=B1", "d/a.ini=A3", "d/c.ini=C1"));
    EXPECT_EQ(Read(files, "d/a.ini"), "A3");
}

// A rename is one step in save order: what came before lands before it, what
// comes after it after it, and reads see the file under its new name at once.
TEST_F(WriteBehindTest, ARenameIsABarrierInSaveOrderAndReadsFollowIt) {
    WriteBehindFileSystem files(disk);
    disk.Hold();
    ASSERT_EQ(files.ReplaceFile("d/x.ini", "X"), FileStatus::kOk);
    disk.WaitForWrites(1);
    ASSERT_EQ(files.ReplaceFile("d/old.ini", "old2"), FileStatus::kOk);
    ASSERT_EQ(files.RenameFile("d/old.ini", "d/new.ini"), FileStatus::kOk);
    EXPECT_EQ(Read(files, "d/new.ini"), "old2");
    EXPECT_EQ(Read(files, "d/old.ini"), "<missing>");
    EXPECT_THAT(Names(files), ElementsAre("new.ini", "x.ini"));
    ASSERT_EQ(files.ReplaceFile("d/new.ini", "new1"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/new.ini", "new2"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/old.ini", "again"), FileStatus::kOk);
    EXPECT_EQ(files.RenameFile("d/none.ini", "d/other.ini"), FileStatus::kMissing);
    EXPECT_EQ(files.RenameFile("d/new.ini", "nowhere/new.ini"), FileStatus::kMissing);
    EXPECT_EQ(Read(files, "d/new.ini"), "new2");
    EXPECT_EQ(Read(files, "d/old.ini"), "again");
    disk.Release();
    files.Drain();
    EXPECT_THAT(disk.Writes(), ElementsAre("d/x.ini=X", "d/old.ini=old2", "d/old.ini>d/new.ini",
                                           "d/new.ini=new2", "d/old.ini=again"));
    EXPECT_EQ(disk.Contents("d/new.ini"), "new2");
    EXPECT_EQ(disk.Contents("d/old.ini"), "again");
    EXPECT_EQ(Read(files, "d/new.ini"), "new2");
}

// A read job is one step in save order, as a rename is: it sees on disk
// everything handed over before it and nothing handed over after it (a newer
// version is not merged into one before it), and it runs on the I/O thread.
TEST_F(WriteBehindTest, AReadJobSeesTheDiskAsTheSavesBeforeItLeftIt) {
    WriteBehindFileSystem files(disk);
    disk.Hold();
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A1"), FileStatus::kOk);
    disk.WaitForWrites(1);  // the job cannot start before the release
    ASSERT_EQ(files.ReplaceFile("d/b.ini", "B1"), FileStatus::kOk);
    ASSERT_EQ(files.RemoveFile("d/old.ini"), FileStatus::kOk);
    std::vector<std::string> seen;  // written by the job only
    std::thread::id jobThread;
    files.HandOverJob([&](platform::FileSystem& target) {
        jobThread = std::this_thread::get_id();
        std::vector<DirectoryEntry> entries;
        ASSERT_EQ(target.ListDirectory("d", entries), FileStatus::kOk);
        for (const DirectoryEntry& entry : entries) {
            std::string contents;
            ASSERT_EQ(target.ReadFile("d/" + entry.name, contents), FileStatus::kOk);
            seen.push_back(entry.name + "=" + contents);
        }
    });
    ASSERT_EQ(files.ReplaceFile("d/b.ini", "B2"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/c.ini", "C1"), FileStatus::kOk);
    EXPECT_EQ(Read(files, "d/b.ini"), "B2");
    disk.Release();
    files.Drain();
    EXPECT_THAT(seen, ElementsAre("a.ini=A1", "b.ini=B1"));
    EXPECT_NE(jobThread, std::this_thread::get_id());
    EXPECT_THAT(disk.Writes(),
                ElementsAre("d/a.ini=A1", "d/b.ini=B1", "-d/old.ini", "d/b.ini=B2", "d/c.ini=C1"));
}

// The writer may finish a file between the directory's reading and the
// queue's: the file is listed all the same.
TEST_F(WriteBehindTest, AWriteDoneWhileTheDirectoryIsReadIsListed) {
    WriteBehindFileSystem files(disk);
    disk.Hold();
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A"), FileStatus::kOk);
    disk.WaitForWrites(1);
    disk.afterList = [&] {
        disk.afterList = nullptr;
        disk.Release();
        while (files.HasPending("d/a.ini"))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_THAT(Names(files), ElementsAre("a.ini", "old.ini"));
}

TEST_F(WriteBehindTest, AnInlineSavesImmediateAnswersStayImmediate) {
    WriteBehindFileSystem files(disk);
    EXPECT_EQ(files.ReplaceFile("nowhere/a.ini", "x"), FileStatus::kMissing);
    EXPECT_EQ(files.ReplaceFile("d", "x"), FileStatus::kError);  // a directory
    EXPECT_EQ(files.RemoveFile("d/none.ini"), FileStatus::kMissing);
    EXPECT_EQ(files.RemoveFile("d"), FileStatus::kError);
    files.Drain();
    EXPECT_TRUE(disk.Writes().empty());
}

TEST_F(WriteBehindTest, AFailedWriteIsRetriedOnceThenReportedAndTheOldFileStays) {
    WriteBehindFileSystem files(disk);
    disk.files.FailWrites("d/old.ini");
    ASSERT_EQ(files.ReplaceFile("d/old.ini", "new"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A"), FileStatus::kOk);
    files.Drain();
    EXPECT_THAT(disk.Writes(), ElementsAre("d/old.ini=new", "d/old.ini=new", "d/a.ini=A"));
    // With the reason of the second attempt, which ran on the writer's thread.
    EXPECT_THAT(files.TakeFailedWrites(),
                ElementsAre(FailedWrite{"d/old.ini", "No space left on device"}));
    EXPECT_TRUE(files.TakeFailedWrites().empty());
    EXPECT_EQ(Read(files, "d/old.ini"), "old");
}

TEST_F(WriteBehindTest, DrainingIsBoundedAndTheEndDrainsEverything) {
    {
        WriteBehindFileSystem files(disk);
        disk.Hold();
        ASSERT_EQ(files.ReplaceFile("d/a.ini", "A"), FileStatus::kOk);
        disk.WaitForWrites(1);
        EXPECT_FALSE(files.DrainFor(5));
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(files.ReplaceFile("d/f" + std::to_string(i) + ".ini", "x"), FileStatus::kOk);
        }
        disk.Release();
        EXPECT_TRUE(files.DrainFor(60'000));
        ASSERT_EQ(files.ReplaceFile("d/last.ini", "L"), FileStatus::kOk);
    }  // the end drains
    EXPECT_EQ(disk.Contents("d/last.ini"), "L");
    EXPECT_EQ(disk.Contents("d/f49.ini"), "x");
}

// A writer that keeps what it wrote trusts it while the file's identity
// stays: the identity of a queued write holds after it is done, and changes
// once someone else replaces the file.
TEST_F(WriteBehindTest, AWritesIdentityHoldsUntilTheFileChangesOnDisk) {
    const test_support::ScratchDir scratch;
    const std::string path = scratch / "a.ini";
    platform::FileIdentity probe;
    ASSERT_EQ(platform::PlatformFiles().ReplaceFile(path, "probe"), FileStatus::kOk);
    if (platform::PlatformFiles().Identify(path, probe) != FileStatus::kOk) {
        GTEST_SKIP() << "this platform's file system tells no file identities";
    }
    WriteBehindFileSystem files(platform::PlatformFiles());
    ASSERT_EQ(files.ReplaceFile(path, "A"), FileStatus::kOk);
    platform::FileIdentity queued, done, changed;
    ASSERT_EQ(files.Identify(path, queued), FileStatus::kOk);
    files.Drain();
    ASSERT_EQ(files.Identify(path, done), FileStatus::kOk);
    EXPECT_EQ(done, queued);
    ASSERT_EQ(platform::PlatformFiles().ReplaceFile(path, "B"), FileStatus::kOk);
    ASSERT_EQ(files.Identify(path, changed), FileStatus::kOk);
    EXPECT_FALSE(changed == done);
    ASSERT_EQ(files.ReplaceFile(path, "C"), FileStatus::kOk);
    ASSERT_EQ(files.Identify(path, queued), FileStatus::kOk);
    EXPECT_FALSE(queued == done);
    EXPECT_EQ(files.RemoveFile(path), FileStatus::kOk);
    EXPECT_EQ(files.Identify(path, queued), FileStatus::kMissing);
}

TEST_F(WriteBehindTest, TheModuleLayerWrapsOnlyTheRealFileSystem) {
    platform::SetFileSystem(&disk);
    platform::StartWriteBehind();  // a test's file system stays inline
    EXPECT_EQ(platform::ActiveWriteBehind(), nullptr);
    EXPECT_EQ(&platform::Files(), &disk);
    EXPECT_TRUE(platform::DrainPendingWrites(0));
    platform::SetFileSystem(nullptr);
    const test_support::ScratchDir scratch;
    platform::StartWriteBehind();
    ASSERT_NE(platform::ActiveWriteBehind(), nullptr);
    EXPECT_EQ(&platform::Files(), platform::ActiveWriteBehind());
    ASSERT_EQ(platform::Files().ReplaceFile(scratch / "a.ini", "A"), FileStatus::kOk);
    std::string contents;
    ASSERT_EQ(platform::Files().ReadFile(scratch / "a.ini", contents), FileStatus::kOk);
    EXPECT_EQ(contents, "A");
    EXPECT_TRUE(platform::DrainPendingWrites(60'000));
    platform::StopWriteBehind();
    EXPECT_EQ(platform::ActiveWriteBehind(), nullptr);
    EXPECT_EQ(&platform::Files(), &platform::PlatformFiles());
    EXPECT_EQ(scratch.Read("a.ini"), "A");
}

// The real file system, noting the thread of every write and removal (the
// temporary file, its flush and the rename happen inside ReplaceFile).
class ThreadNotingFileSystem : public platform::FileSystem {
public:
    FileStatus ReadFile(const std::string& path, std::string& contents) override {
        return real().ReadFile(path, contents);
    }
    FileStatus ReplaceFile(const std::string& path, std::string_view contents) override {
        Note();
        return real().ReplaceFile(path, contents);
    }
    FileStatus RemoveFile(const std::string& path) override {
        Note();
        return real().RemoveFile(path);
    }
    FileStatus RenameFile(const std::string& from, const std::string& to) override {
        Note();
        return real().RenameFile(from, to);
    }
    FileStatus MakeDirectory(const std::string& path) override {
        return real().MakeDirectory(path);
    }
    FileStatus ListDirectory(const std::string& path,
                             std::vector<DirectoryEntry>& entries) override {
        return real().ListDirectory(path, entries);
    }
    FileStatus Stat(const std::string& path, FileKind& kind) override {
        return real().Stat(path, kind);
    }

    std::vector<std::thread::id> Threads() {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    static platform::FileSystem& real() { return platform::PlatformFiles(); }
    void Note() {
        const std::lock_guard lock(mutex_);
        threads_.push_back(std::this_thread::get_id());
    }
    std::mutex mutex_;
    std::vector<std::thread::id> threads_;
};

TEST(WriteBehindThreadTest, TheSavingThreadNeverWritesTheDiskItself) {
    struct Case {
        const char* name;
        std::function<FileStatus(WriteBehindFileSystem&, const std::string&)> save;
        const char* onDisk;
    };
    const Case cases[] = {
        {"replace", [](auto& files, auto& path) { return files.ReplaceFile(path, "new"); }, "new"},
        {"remove", [](auto& files, auto& path) { return files.RemoveFile(path); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::ScratchDir scratch;
        ASSERT_EQ(platform::PlatformFiles().ReplaceFile(scratch / "a.ini", "old"), FileStatus::kOk);
        ThreadNotingFileSystem disk;
        {
            WriteBehindFileSystem files(disk);
            ASSERT_EQ(c.save(files, scratch / "a.ini"), FileStatus::kOk);
            files.Drain();
        }
        const std::vector<std::thread::id> threads = disk.Threads();
        ASSERT_EQ(threads.size(), 1u);
        EXPECT_NE(threads[0], std::this_thread::get_id());
        std::vector<DirectoryEntry> entries;
        ASSERT_EQ(platform::PlatformFiles().ListDirectory(scratch.path(), entries),
                  FileStatus::kOk);
        std::string names;
        for (const DirectoryEntry& entry : entries) names += entry.name + " ";
        EXPECT_EQ(names, *c.onDisk ? "a.ini " : "");  // no temporary file is left
        if (*c.onDisk) {
            EXPECT_EQ(scratch.Read("a.ini"), c.onDisk);
        }
    }
}

// The end of a process: the I/O thread ended in the middle of a write, and
// the exiting thread writes in its place.
TEST_F(WriteBehindTest, TheEndOfTheProcessWritesWhatTheIoThreadLeftInOrder) {
    WriteBehindFileSystem files(disk);
    disk.Hold();
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A1"), FileStatus::kOk);
    disk.WaitForWrites(1);  // A1 is being written when the thread "ends"
    ASSERT_EQ(files.ReplaceFile("d/b.ini", "B1"), FileStatus::kOk);
    // A read job is of no use there: no one is left to apply what it read.
    std::atomic<bool> jobRanHere{false};
    const std::thread::id ending = std::this_thread::get_id();
    files.HandOverJob([&](platform::FileSystem&) {
        if (std::this_thread::get_id() == ending) jobRanHere.store(true);
    });
    ASSERT_EQ(files.RenameFile("d/b.ini", "d/c.ini"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A2"), FileStatus::kOk);
    ASSERT_EQ(files.RemoveFile("d/old.ini"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A3"), FileStatus::kOk);

    files.WriteQueuedOnThisThread();
    EXPECT_FALSE(jobRanHere.load());
    EXPECT_THAT(disk.Writes(), ElementsAre("d/a.ini=A1", "d/b.ini=B1", "d/b.ini>d/c.ini",
                                           "d/a.ini=A2", "-d/old.ini", "d/a.ini=A3"));
    EXPECT_EQ(disk.Contents("d/a.ini"), "A3");
    EXPECT_EQ(disk.Contents("d/c.ini"), "B1");
    EXPECT_EQ(disk.Contents("d/old.ini"), "<none>");
    disk.Release();  // in a test the I/O thread lives on, and may end
}

TEST_F(WriteBehindTest, TheEndOfTheProcessRewritesNothingDoneAndReportsNoFailure) {
    WriteBehindFileSystem files(disk);
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A1"), FileStatus::kOk);
    ASSERT_EQ(files.ReplaceFile("d/b.ini", "B1"), FileStatus::kOk);
    files.Drain();
    disk.files.FailWrites("d/a.ini");
    disk.Hold();
    ASSERT_EQ(files.ReplaceFile("d/c.ini", "C1"), FileStatus::kOk);
    disk.WaitForWrites(3);
    ASSERT_EQ(files.ReplaceFile("d/a.ini", "A2"), FileStatus::kOk);

    files.WriteQueuedOnThisThread();
    EXPECT_THAT(disk.Writes(),
                ElementsAre("d/a.ini=A1", "d/b.ini=B1", "d/c.ini=C1", "d/a.ini=A2", "d/a.ini=A2"));
    EXPECT_TRUE(files.TakeFailedWrites().empty());  // no one is left to tell
    EXPECT_EQ(disk.Contents("d/a.ini"), "A1");
    disk.Release();
}

TEST_F(WriteBehindTest, TakingTheModuleLayerOverLeavesTheRealFileSystem) {
    const test_support::ScratchDir scratch;
    platform::StartWriteBehind();
    ASSERT_NE(platform::ActiveWriteBehind(), nullptr);
    ASSERT_EQ(platform::Files().ReplaceFile(scratch / "a.ini", "A"), FileStatus::kOk);
    // The take-over is for a process whose other threads are gone; with the
    // I/O thread alive it drains first, as a module being freed does, or
    // both threads would write a.ini at once. The queue written on the
    // taking thread is the gated tests' above.
    ASSERT_TRUE(platform::DrainPendingWrites(10000));
    platform::TakeOverWriteBehind();
    EXPECT_EQ(platform::ActiveWriteBehind(), nullptr);
    EXPECT_EQ(&platform::Files(), &platform::PlatformFiles());
    EXPECT_EQ(scratch.Read("a.ini"), "A");
    EXPECT_TRUE(platform::DrainPendingWrites(0));
}

}  // namespace
}  // namespace kerbo::testing
