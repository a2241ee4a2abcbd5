/*
 * Puts a queue and one worker thread in front of a target file system, so that replacing, removing
 * or renaming a file returns before the disk is touched. Callers hand operations over under
 * mutex_; Run takes them in order, performs them unlocked and then settles them. Until an
 * operation is settled, newest_ answers reads with its result. A second list, linked by atomics,
 * lets the exiting thread write what is left without the lock. The functions at the end install
 * one such layer for the module and take it out again.
 */
#include "platform/write_behind_file_system.h"

#include <time.h>

#include <algorithm>
#include <utility>

#include "platform/path.h"
#include "platform/write_behind_process_end.h"

namespace kerbo::platform {
namespace {

// Whole microseconds, the rest cut off: 2 s and 5,000,999 ns give 2,005,000.
std::int64_t MonotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// The identity of this layer's write number `generation` of a file: no real
// file has it.
FileIdentity IdentityOfWrite(std::uint64_t generation, std::uint64_t size) {
    // The negative time sets it apart: generation 5 gives -6, and a later write gives a different
    // value even when the size is the same.
    return {size, -1 - static_cast<std::int64_t>(generation), ~std::uint64_t{0}};
}

}  // namespace

WriteBehindFileSystem::WriteBehindFileSystem(FileSystem& target)
    : target_(target), worker_([this] { Run(); }) {}

WriteBehindFileSystem::~WriteBehindFileSystem() {
    // The queue is emptied first. stopping_ is then set under the lock, so the worker cannot miss
    // it between testing its condition and going to sleep, and join would not wait forever.
    Drain();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

// The caller holds mutex_ and uses the pointer only while holding it: the worker erases entries of
// newest_ when it settles them.
const WriteBehindFileSystem::Pending* WriteBehindFileSystem::PendingFor(
    const std::string& path) const {
    const auto found = newest_.find(path);
    return found == newest_.end() ? nullptr : &found->second;
}

FileStatus WriteBehindFileSystem::ReadFile(const std::string& path, std::string& contents) {
    contents.clear();
    {
        const std::lock_guard lock(mutex_);
        // A queued version wins over the disk. Finding none means the last one is already settled,
        // which happens only after it was performed, so the target can be read without the lock.
        if (const Pending* pending = PendingFor(path)) {
            if (pending->remove) {
                NoteFileFailure(kNothingThere);
                return FileStatus::kMissing;
            }
            contents = *pending->bytes;
            return FileStatus::kOk;
        }
    }
    return target_.ReadFile(path, contents);
}

FileStatus WriteBehindFileSystem::Stat(const std::string& path, FileKind& kind) {
    {
        const std::lock_guard lock(mutex_);
        if (const Pending* pending = PendingFor(path)) {
            kind = FileKind::kRegularFile;
            if (!pending->remove) return FileStatus::kOk;
            NoteFileFailure(kNothingThere);
            return FileStatus::kMissing;
        }
    }
    return target_.Stat(path, kind);
}

FileStatus WriteBehindFileSystem::Identify(const std::string& path, FileIdentity& identity) {
    Written written;
    {
        const std::lock_guard lock(mutex_);
        if (const Pending* pending = PendingFor(path)) {
            if (pending->remove) {
                identity = {};
                NoteFileFailure(kNothingThere);
                return FileStatus::kMissing;
            }
            identity = IdentityOfWrite(pending->generation, pending->bytes->size());
            return FileStatus::kOk;
        }
        // Copied before the target is asked, so that the slower call runs without the lock.
        const auto found = written_.find(path);
        if (found != written_.end()) written = found->second;
    }
    const FileStatus status = target_.Identify(path, identity);
    // A file still as this layer left it keeps the identity it had while queued, so a caller
    // comparing identities sees no change when the write reaches the disk. A file changed by
    // someone else since then shows its real identity.
    if (status == FileStatus::kOk && written.generation != 0 && identity == written.identity) {
        identity = IdentityOfWrite(written.generation, identity.size);
    }
    return status;
}

// What an inline write answers at once: no directory, or a directory at the
// path. Everything else (a full disk, no permission) shows only when
// written, and is logged then.
FileStatus WriteBehindFileSystem::CheckWritable(const std::string& path) {
    FileKind kind = FileKind::kOther;
    const std::string directory(DirectoryOf(path));
    if (!directory.empty()) {
        // The parent is looked up in the target alone, because directories are never queued:
        // MakeDirectory goes straight through.
        const FileStatus parent = target_.Stat(directory, kind);
        if (parent != FileStatus::kOk) return parent;
        if (kind != FileKind::kDirectory) {
            NoteFileFailure(kNotADirectory);
            return FileStatus::kError;
        }
    }
    if (Stat(path, kind) == FileStatus::kOk && kind == FileKind::kDirectory) {
        NoteFileFailure(kIsADirectory);
        return FileStatus::kError;
    }
    return FileStatus::kOk;
}

FileStatus WriteBehindFileSystem::ReplaceFile(const std::string& path, std::string_view contents) {
    const FileStatus writable = CheckWritable(path);
    if (writable != FileStatus::kOk) return writable;
    Pending pending;
    // The bytes are copied once, so the caller's view may end on return. The queue, newest_ and
    // the hand-over list then share that one constant string.
    pending.bytes = std::make_shared<const std::string>(contents);
    Enqueue(path, std::move(pending));
    return FileStatus::kOk;
}

FileStatus WriteBehindFileSystem::RemoveFile(const std::string& path) {
    FileKind kind = FileKind::kOther;
    // This layer's own Stat counts queued operations: a file written but not yet on disk can be
    // removed, and a second removal answers kMissing.
    const FileStatus status = Stat(path, kind);
    if (status != FileStatus::kOk) return status;
    if (kind == FileKind::kDirectory) {
        NoteFileFailure(kIsADirectory);
        return FileStatus::kError;
    }
    Pending pending;
    pending.remove = true;
    Enqueue(path, std::move(pending));
    return FileStatus::kOk;
}

FileStatus WriteBehindFileSystem::MakeDirectory(const std::string& path) {
    // Directories are made at once, so whatever was handed over earlier has to reach the target
    // first to keep the order.
    Drain();
    return target_.MakeDirectory(path);
}

FileStatus WriteBehindFileSystem::ListDirectory(const std::string& path,
                                                std::vector<DirectoryEntry>& entries) {
    // What is pending is taken before the directory is read: a write done in
    // between is then in both, never in neither.
    std::vector<std::pair<std::string, bool>> pending;  // file name, removed
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [file, operation] : newest_) {
            if (DirectoryOf(file) == path) pending.emplace_back(FileNameOf(file), operation.remove);
        }
    }
    const FileStatus status = target_.ListDirectory(path, entries);
    if (status != FileStatus::kOk) return status;
    // A write in progress shows its temporary file: not a file of this layer.
    std::erase_if(entries, [&](const DirectoryEntry& entry) {
        if (!IsTemporaryFileName(entry.name)) return false;
        // The name before the last ".tmp-" is the file being written: "a.ini.tmp-12" belongs to
        // "a.ini". It is hidden only if that file is pending here; other temporary files stay
        // listed.
        const std::string_view stem =
            std::string_view(entry.name).substr(0, entry.name.rfind(".tmp-"));
        return std::any_of(pending.begin(), pending.end(),
                           [&](const auto& file) { return file.first == stem; });
    });
    bool added = false;
    for (const auto& file : pending) {
        const std::string& name = file.first;
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const DirectoryEntry& e) { return e.name == name; });
        // A pending removal hides the name though the file may still be on disk; a pending write
        // adds it only if the directory does not show it yet.
        if (file.second) {
            if (at != entries.end()) entries.erase(at);
        } else if (at == entries.end()) {
            entries.push_back({name, false, true});
            added = true;
        }
    }
    // Erasing keeps the target's order, so sorting is needed only after an addition.
    if (added) {
        std::sort(entries.begin(), entries.end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    }
    return FileStatus::kOk;
}

FileStatus WriteBehindFileSystem::RenameFile(const std::string& from, const std::string& to) {
    std::string contents;
    const FileStatus readable = ReadFile(from, contents);
    if (readable != FileStatus::kOk) return readable;
    const FileStatus writable = CheckWritable(to);
    if (writable != FileStatus::kOk) return writable;
    Pending moved;
    // The worker renames the file in the target and does not use these bytes; they answer reads of
    // the new name until then.
    moved.bytes = std::make_shared<const std::string>(std::move(contents));
    {
        const std::lock_guard lock(mutex_);
        // Goes past Enqueue on purpose: no earlier write is dropped, since the rename needs the
        // queued version of the old name to land before it.
        const Pending& queued = Push({to, std::move(moved), from, {}});
        // The old name reads as removed under the same generation as the new one, so Settle clears
        // both entries when this one operation is done.
        Pending gone = queued;
        gone.remove = true;
        gone.bytes = nullptr;
        newest_[from] = gone;
    }
    wake_.notify_one();
    return FileStatus::kOk;
}

bool WriteBehindFileSystem::HasPending(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    return PendingFor(path) != nullptr;
}

std::deque<WriteBehindFileSystem::Operation>::iterator WriteBehindFileSystem::ReplacedBy(
    const std::string& path) {
    // Searches from the newest back, with mutex_ held. Given write a, rename a to b, write a, the
    // first write must stay, or the rename would move an outdated file or none.
    for (auto at = queue_.end(); at != queue_.begin();) {
        --at;
        // Nothing moves across a rename or a job.
        if (!at->renamedFrom.empty() || at->job) break;
        if (at->path == path) return at;
    }
    return queue_.end();
}

void WriteBehindFileSystem::Enqueue(const std::string& path, Pending pending) {
    {
        const std::lock_guard lock(mutex_);
        // An older version still queued is dropped: it would only be
        // overwritten, and must never land after the newer one.
        const auto older = ReplacedBy(path);
        if (older != queue_.end()) {
            queue_.erase(older);
            outstanding_.fetch_sub(1);
        }
        Push({path, std::move(pending), {}, {}});
    }
    wake_.notify_one();
}

// The caller holds mutex_, so generations rise in queue order, which doneThrough_ relies on. The
// result refers into newest_ and is good only under that lock.
const WriteBehindFileSystem::Pending& WriteBehindFileSystem::Push(Operation operation) {
    operation.pending.generation = nextGeneration_++;
    operation.pending.handedOverMicros = MonotonicMicros();
    // Recorded before the operation is moved into the queue, which would leave nothing to copy.
    RecordHandOver(operation);
    Pending& newest = newest_[operation.path];
    newest = operation.pending;
    queue_.push_back(std::move(operation));
    outstanding_.fetch_add(1);
    return newest;
}

// Not recorded for the end of the process: a job is of no use there.
void WriteBehindFileSystem::HandOverJob(std::function<void(FileSystem&)> job) {
    {
        const std::lock_guard lock(mutex_);
        Operation operation;
        operation.job = std::move(job);
        // A job takes a generation too, so that doneThrough_ keeps rising in step with the queue.
        operation.pending.generation = nextGeneration_++;
        operation.pending.handedOverMicros = MonotonicMicros();
        queue_.push_back(std::move(operation));
        outstanding_.fetch_add(1);
    }
    wake_.notify_one();
}

void WriteBehindFileSystem::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // A stop request alone does not end the loop: operations still queued are performed first.
        if (queue_.empty()) return;  // stopping, and nothing left
        const Operation operation = std::move(queue_.front());
        queue_.pop_front();
        // The operation is now in no queue but not yet done; busy_ keeps Drain waiting for it.
        busy_ = true;
        lock.unlock();
        if (operation.job) {
            // The job gets the target, not this layer. It must not call Drain, which waits for
            // busy_ to fall, and that happens only after the job returns.
            operation.job(target_);
            doneThrough_.store(operation.pending.generation);
            lock.lock();
            busy_ = false;
            SettleJob();
            continue;
        }
        const bool done = Perform(operation);
        // Stored after a failure as well: a failed operation is reported, not tried again at the
        // end of the process.
        doneThrough_.store(operation.pending.generation);
        FileIdentity identity;
        const bool identified = done && !operation.pending.remove &&
                                target_.Identify(operation.path, identity) == FileStatus::kOk;
        lock.lock();
        busy_ = false;
        Settle(operation, identified, identity);
    }
}

// Called with mutex_ held, after a failure too: the pending entry goes then as well, and reads
// show whatever the target holds.
void WriteBehindFileSystem::Settle(const Operation& operation, bool identified,
                                   const FileIdentity& identity) {
    if (identified) {
        written_[operation.path] = {operation.pending.generation, identity};
    } else {
        written_.erase(operation.path);
    }
    // Reads answer from the queue until the file itself is new.
    const auto settle = [&](const std::string& path) {
        const auto found = newest_.find(path);
        // A newer version handed over meanwhile keeps its entry: when generation 4 is done and the
        // entry says 6, reads go on answering with 6.
        if (found != newest_.end() && found->second.generation == operation.pending.generation) {
            newest_.erase(found);
        }
    };
    settle(operation.path);
    if (!operation.renamedFrom.empty()) {
        written_.erase(operation.renamedFrom);
        settle(operation.renamedFrom);
    }
    outstanding_.fetch_sub(1);
    if (queue_.empty()) drained_.notify_all();
}

void WriteBehindFileSystem::SettleJob() {
    outstanding_.fetch_sub(1);
    if (queue_.empty()) drained_.notify_all();
}

// Called without mutex_, which a failure takes to note the path and reason. An operation gets two
// attempts, one straight after the other.
bool WriteBehindFileSystem::Perform(const Operation& operation) {
    const Pending& pending = operation.pending;
    const auto attempt = [&] {
        if (!operation.renamedFrom.empty()) {
            return target_.RenameFile(operation.renamedFrom, operation.path) == FileStatus::kOk;
        }
        if (pending.remove) {
            const FileStatus status = target_.RemoveFile(operation.path);
            // A file already gone is what a removal wants, so kMissing counts as done.
            return status == FileStatus::kOk || status == FileStatus::kMissing;
        }
        return target_.ReplaceFile(operation.path, *pending.bytes) == FileStatus::kOk;
    };
    if (!attempt() && !attempt()) {
        // At the end of the process no one is left to tell, and the lock may
        // be an ended thread's.
        if (endOfProcess_.load()) return false;
        const std::string reason = LastFileFailure();
        const std::lock_guard lock(mutex_);
        failedWrites_.push_back({operation.path, reason});
        return false;
    }
    // The observer gets the microseconds from hand-over to completion, time in the queue included,
    // on the thread that performed the operation.
    if (observer_) observer_(MonotonicMicros() - pending.handedOverMicros);
    return true;
}

void WriteBehindFileSystem::RecordHandOver(const Operation& operation) {
    // Unlinked first, then freed: a reader at the end of the process never
    // follows a node being freed.
    while (!handedOver_.empty() &&
           handedOver_.front()->operation.pending.generation <= doneThrough_.load()) {
        oldestHandedOver_.store(handedOver_.front()->next.load());
        handedOver_.pop_front();
    }
    // The record is filled in before it is linked, so a reader without the lock never meets a
    // half-built one.
    auto record = std::make_unique<HandedOver>();
    record->operation = operation;
    HandedOver* const added = record.get();
    HandedOver* const last = handedOver_.empty() ? nullptr : handedOver_.back().get();
    handedOver_.push_back(std::move(record));
    if (last == nullptr) {
        oldestHandedOver_.store(added);
    } else {
        last->next.store(added);
    }
}

void WriteBehindFileSystem::WriteQueuedOnThisThread() {
    // Set before the first Perform, so that a failure there does not reach for the mutex.
    endOfProcess_.store(true);
    // Superseded versions are written too, each before its successor: the
    // sequence the saves were made in, whatever the operations are.
    const std::uint64_t done = doneThrough_.load();
    for (const HandedOver* record = oldestHandedOver_.load(); record != nullptr;
         record = record->next.load()) {
        // With 7 done and 7, 8 and 9 listed, 8 and 9 are performed. One that was cut off midway
        // counts as not done and is performed again from its start.
        if (record->operation.pending.generation > done) Perform(record->operation);
    }
}

void WriteBehindFileSystem::Drain() {
    std::unique_lock lock(mutex_);
    // Both conditions are needed: the queue is already empty while the last operation is being
    // performed.
    drained_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool WriteBehindFileSystem::DrainFor(int milliseconds) const {
    const timespec pause{0, 1'000'000};
    // Polls an atomic count about once a millisecond instead of taking the lock. With 0 it only
    // tells whether anything is outstanding, without a pause.
    for (int waited = 0; outstanding_.load() != 0; ++waited) {
        if (waited >= milliseconds) return false;
        nanosleep(&pause, nullptr);
    }
    return true;
}

std::vector<FailedWrite> WriteBehindFileSystem::TakeFailedWrites() {
    const std::lock_guard lock(mutex_);
    // The list is emptied as it is handed out, so each failure is reported once.
    return std::exchange(failedWrites_, {});
}

void WriteBehindFileSystem::SetWrittenObserver(std::function<void(std::int64_t)> observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// --- The module's layer ------------------------------------------------------

namespace {

// moduleLayer owns the layer, activeLayer is the pointer to it that can be read without a lock,
// and wrapped is the file system to put back afterwards.
std::unique_ptr<WriteBehindFileSystem> moduleLayer;
FileSystem* wrapped = nullptr;
std::atomic<WriteBehindFileSystem*> activeLayer{nullptr};
// A layer taken over is never destroyed (see TakeOverWriteBehind).
WriteBehindFileSystem* leftBehind = nullptr;

}  // namespace

void StartWriteBehind() {
    // Only the real file system is known to take calls from two threads.
    if (moduleLayer || &Files() != &PlatformFiles()) return;
    StartWriteBehindOver(Files());
}

void StartWriteBehindOver(FileSystem& target) {
    if (moduleLayer) return;
    WriteQueuedAtProcessEnd();
    wrapped = &Files();
    moduleLayer = std::make_unique<WriteBehindFileSystem>(target);
    activeLayer.store(moduleLayer.get());
    SetFileSystem(moduleLayer.get());
}

void StopWriteBehind() {
    if (!moduleLayer) return;
    // Order matters: the queue is written out, the earlier file system is put back, and only then
    // is the layer destroyed, so that no new call is sent to it.
    moduleLayer->Drain();
    SetFileSystem(wrapped);
    activeLayer.store(nullptr);
    moduleLayer.reset();
    wrapped = nullptr;
}

void TakeOverWriteBehind() {
    WriteBehindFileSystem* const layer = activeLayer.load();
    if (layer == nullptr) return;
    layer->WriteQueuedOnThisThread();
    activeLayer.store(nullptr);
    SetFileSystem(wrapped);
    // Released, not destroyed: the destructor would wait for a worker thread that may no longer
    // exist.
    leftBehind = moduleLayer.release();
    wrapped = nullptr;
}

WriteBehindFileSystem* ActiveWriteBehind() { return activeLayer.load(); }

bool DrainPendingWrites(int milliseconds) {
    const WriteBehindFileSystem* layer = activeLayer.load();
    // With no layer nothing can be pending, which counts as drained.
    return layer == nullptr || layer->DrainFor(milliseconds);
}

}  // namespace kerbo::platform
