// Write-behind saves: the server's thread hands a file's new bytes over and
// goes on; one I/O thread does the temporary file, the flush to disk and the
// rename through the file system it wraps. It also carries out the jobs it
// is handed, in the same order: the reload's reading of the tracks
// directory, the freeing of the tracks a reload swapped out.
//
// The I/O thread is the one exception to "no plugin work on another
// thread": it only writes, renames and removes the bytes and paths it was
// handed and runs the jobs it was handed, touches no plugin state (no slot,
// event, track or setting) and calls nothing else of the plugin. A job
// keeps what it read in what it was handed, for the server's thread to
// apply at a tick. Everything else here runs on the server's thread.
//
// - Per path the newest bytes win: a pending older version is dropped, never
//   written after a newer one. Files are renamed in the order of their
//   newest saves.
// - A rename of a file is one operation in that order, and a barrier: what
//   was handed over before it is done before it, what comes after it after
//   it, so that one of the two names always holds the file.
// - Reads see pending writes: ReadFile, Stat and ListDirectory answer from
//   the queue first, so a save followed by a read behaves as it did inline.
// - A job is a barrier as a rename is: it runs once everything handed over
//   before it is on disk, and it reads the wrapped file system, so it sees
//   nothing handed over after it.
// - A failed write is retried once; then the old file stays whole and the
//   path waits in TakeFailedWrites() for the server's thread to log it,
//   with the system's reason.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace kerbo::platform {

struct FailedWrite {
    std::string path;
    std::string reason;  // the system's, of the second attempt
    bool operator==(const FailedWrite&) const = default;
};

class WriteBehindFileSystem : public FileSystem {
public:
    // `target` must allow calls from two threads at once (the real file
    // system does); it outlives this object.
    explicit WriteBehindFileSystem(FileSystem& target);
    // Drains the queue, then stops the I/O thread.
    ~WriteBehindFileSystem() override;
    WriteBehindFileSystem(const WriteBehindFileSystem&) = delete;
    WriteBehindFileSystem& operator=(const WriteBehindFileSystem&) = delete;

    FileStatus ReadFile(const std::string& path, std::string& contents) override;
    // kOk once handed over: the directory exists and the path is no
    // directory (the answers an inline save would give at once).
    FileStatus ReplaceFile(const std::string& path, std::string_view contents) override;
    FileStatus RemoveFile(const std::string& path) override;
    // kOk once handed over: a regular file is at `from` (as far as the
    // queue knows). Reads see the file under `to` at once; its bytes are
    // read here for that, once.
    FileStatus RenameFile(const std::string& from, const std::string& to) override;
    // Drains first: the directory is made in order with the writes before.
    FileStatus MakeDirectory(const std::string& path) override;
    FileStatus ListDirectory(const std::string& path,
                             std::vector<DirectoryEntry>& entries) override;
    FileStatus Stat(const std::string& path, FileKind& kind) override;
    // A file still queued, or on disk as this layer's last write of it left
    // it, has an identity of that write; anything else the target's.
    FileStatus Identify(const std::string& path, FileIdentity& identity) override;

    // A job for the I/O thread, run in the order of the hand-overs with the
    // wrapped file system. It must touch no plugin state: it keeps its
    // results in what it captured, for the server's thread. Drain and the
    // destructor wait for it; the end of the process skips it.
    void HandOverJob(std::function<void(FileSystem&)> job);

    // True while something handed over for the path is not done yet.
    bool HasPending(const std::string& path) const;
    // Waits until everything handed over is written (or has failed).
    void Drain();
    // Waits at most `milliseconds` for that; true when drained. Only polls
    // an atomic counter and sleeps, so a crash handler may call it.
    bool DrainFor(int milliseconds) const;
    // The writes that failed twice since the last call, in order.
    std::vector<FailedWrite> TakeFailedWrites();

    // For the end of the process, once every other thread is gone, possibly
    // in the middle of a save and holding this layer's lock: performs on the
    // calling thread, in the order they were handed over, the operations the
    // I/O thread has not finished (the one it was in the middle of too); jobs
    // are skipped, no one is left to apply what they read. Takes no lock; the
    // layer is of no use afterwards.
    void WriteQueuedOnThisThread();

    // For the benchmarks: called on the I/O thread after each rename with the
    // microseconds from hand-over to done. Set before the first save.
    void SetWrittenObserver(std::function<void(std::int64_t micros)> observer);

private:
    struct Pending {
        std::uint64_t generation = 0;
        bool remove = false;
        std::shared_ptr<const std::string> bytes;  // shared with the queue
        std::int64_t handedOverMicros = 0;
    };
    struct Operation {
        std::string path;
        Pending pending;
        std::string renamedFrom;               // not empty for a rename to `path`
        std::function<void(FileSystem&)> job;  // set for a job (no path)
    };

    // What was handed over and is perhaps not done yet, in the order of the
    // generations, readable without the lock: a node is linked only once it
    // is complete, and unlinked before it is freed.
    struct HandedOver {
        Operation operation;
        std::atomic<HandedOver*> next{nullptr};
    };

    // Lock held: drops the records of operations done, then links this one.
    void RecordHandOver(const Operation& operation);
    // Lock held: numbers, records and queues the operation; its newest entry.
    const Pending& Push(Operation operation);

    FileStatus CheckWritable(const std::string& path);
    void Enqueue(const std::string& path, Pending pending);
    // Lock held: the pending operation a new one on `path` replaces, or end.
    std::deque<Operation>::iterator ReplacedBy(const std::string& path);
    // Lock held: bookkeeping once `operation` is done (or has failed).
    void Settle(const Operation& operation, bool identified, const FileIdentity& identity);
    void SettleJob();  // lock held
    void Run();
    bool Perform(const Operation& operation);  // false when it failed twice
    // The newest pending operation of the path, or nullptr (lock held).
    const Pending* PendingFor(const std::string& path) const;

    FileSystem& target_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Operation> queue_;
    // The newest operation of each path that is queued or being written.
    std::map<std::string, Pending, std::less<>> newest_;
    // Per path, the last write done: its generation and the file it made.
    struct Written {
        std::uint64_t generation = 0;
        FileIdentity identity;
    };
    std::map<std::string, Written, std::less<>> written_;
    std::uint64_t nextGeneration_ = 1;
    bool busy_ = false;
    bool stopping_ = false;
    std::atomic<std::uint64_t> outstanding_{0};
    std::vector<FailedWrite> failedWrites_;
    std::function<void(std::int64_t)> observer_;
    std::deque<std::unique_ptr<HandedOver>> handedOver_;  // owns the nodes
    std::atomic<HandedOver*> oldestHandedOver_{nullptr};
    // The generation of the operation the I/O thread finished last: the
    // queue is in generation order, so every older one is done or dropped.
    std::atomic<std::uint64_t> doneThrough_{0};
    std::atomic<bool> endOfProcess_{false};
    std::thread worker_;
};

// The module's write-behind layer over the platform's file system, made the
// file system in use: started by the plugin's Load, stopped (drained) by its
// Unload; what is queued is also written when the process ends without
// Unload (write_behind_process_end.h). Without it every save is written
// inline, as also while a test's file system is in use.
void StartWriteBehind();
// The same over another file system, which must take calls from two threads
// at once (a test's fault injector over the real one).
void StartWriteBehindOver(FileSystem& target);
void StopWriteBehind();
// The module ends without Unload, its I/O thread gone or drained: what is
// still queued is written on the calling thread, and the layer is left
// behind as it is, never destroyed (its thread cannot be joined there, and
// its lock may be an ended thread's).
void TakeOverWriteBehind();
// The running layer, or nullptr.
WriteBehindFileSystem* ActiveWriteBehind();
// For the crash reporter: waits at most `milliseconds` for the queue to
// drain; true when nothing is left (also when write-behind is off).
bool DrainPendingWrites(int milliseconds);

}  // namespace kerbo::platform
