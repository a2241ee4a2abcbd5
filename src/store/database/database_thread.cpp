#include "store/database/database_thread.h"

#include <chrono>
#include <functional>
#include <string_view>
#include <utility>

#include "store/database/database.h"
#include "store/database/hex_text.h"

namespace kerbo::store {
namespace {

// Idle, the thread waits on the database's socket for notifications; this
// bounds a wait even so (a notification read during a statement is taken at
// the next turn).
constexpr int kIdleWaitMilliseconds = 200;

// Changes applied in one transaction at most: a burst commits once, and a
// batch a statement refuses is redone one by one.
constexpr std::size_t kBatchChanges = 256;

// "KIND\tINSTANCE[\tNAME IN HEX]": what another server asks to read again.
std::vector<std::string> PayloadFields(const std::string& payload) {
    std::vector<std::string> fields(1);
    for (char c : payload) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string RefusedPathBeside(const std::string& journalPath) {
    constexpr std::string_view kJournal = ".journal";
    const std::string_view path = journalPath;
    if (path.ends_with(kJournal)) {
        return std::string(path.substr(0, path.size() - kJournal.size())) + ".refused";
    }
    return journalPath + ".refused";
}

// A few bits of noise per wait, so that servers cut off together do not
// come back in step.
std::uint32_t NextJitter(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

DatabaseThread::DatabaseThread(DatabaseThreadOptions options, std::unique_ptr<Database> database,
                               std::vector<Change> replay)
    : options_(std::move(options)), database_(std::move(database)) {
    if (options_.refusedPath.empty())
        options_.refusedPath = RefusedPathBeside(options_.journalPath);
    journalOpen_ = journal_.Open(options_.journalPath);
    replayLeft_ = static_cast<int>(replay.size());
    for (Change& change : replay) pending_.push_back({0, std::move(change), true});
    jitter_ = static_cast<std::uint32_t>(SteadyMilliseconds()) ^
              static_cast<std::uint32_t>(std::hash<std::string>{}(options_.instance));
    waiter_.wake = &wake_;
    waiter_.woken = [this] {
        JournalHanded();
        FollowStop();
    };
    database_->WakeWhileWaiting(&waiter_);
    open_ = database_->IsOpen();
    thread_ = std::thread([this] { Run(); });
}

DatabaseThread::~DatabaseThread() { Stop(0); }

std::uint64_t DatabaseThread::Hand(Change change) {
    std::uint64_t sequence = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inbox_.push_back({++handed_, std::move(change), false});
        sequence = handed_;
    }
    wake_.Raise();
    return sequence;
}

std::uint64_t DatabaseThread::Hand(Request request) {
    std::uint64_t sequence = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inbox_.push_back({++handed_, std::move(request), false});
        sequence = handed_;
    }
    wake_.Raise();
    return sequence;
}

std::vector<Result> DatabaseThread::TakeResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(outbox_, {});
}

bool DatabaseThread::WaitIdle(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return done_ >= handed_; });
}

DatabaseProgress DatabaseThread::Progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {handed_, done_};
}

void DatabaseThread::Stop(int drainMilliseconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        stopDeadline_ = SteadyMilliseconds() + drainMilliseconds;
    }
    // A statement waiting for the database gives up at the stop's deadline.
    wake_.Raise();
    thread_.join();
}

void DatabaseThread::HandBack(Result result) {
    std::lock_guard<std::mutex> lock(mutex_);
    outbox_.push_back(std::move(result));
}

void DatabaseThread::TakeInbox(std::unique_lock<std::mutex>&) {
    for (Item& item : inbox_) pending_.push_back(std::move(item));
    inbox_.clear();
}

void DatabaseThread::JournalHanded() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        TakeInbox(lock);
    }
    JournalNewChanges();
}

bool DatabaseThread::StopDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Whatever the deadline, nothing handed over leaves without its journal
    // record, also what was handed while journaling.
    return stopping_ && inbox_.empty() &&
           (pending_.empty() || SteadyMilliseconds() >= stopDeadline_);
}

void DatabaseThread::FollowStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    waiter_.deadline = stopping_ ? stopDeadline_ : 0;
}

void DatabaseThread::Run() {
    while (true) {
        JournalHanded();
        if (StopDue()) break;
        FollowStop();
        if (EnsureConnected()) ApplyPending();
        if (open_) ReadNotifications();
        if (away_) TellWaitingCareerReads();
        Sleep();
    }
}

void DatabaseThread::ApplyPending() {
    while (open_ && !pending_.empty()) {
        const std::size_t count = ProcessFront();
        if (count == 0) break;
        const std::uint64_t sequence = pending_[count - 1].sequence;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        ClearJournalWhenDone();
        {
            std::lock_guard<std::mutex> done(mutex_);
            if (sequence > done_) done_ = sequence;
            if (done_ >= handed_ && inbox_.empty()) idle_.notify_all();
        }
        JournalHanded();
        if (StopDue()) break;
    }
}

void DatabaseThread::Sleep() {
    std::int64_t wakeAt = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!inbox_.empty()) return;
        const std::int64_t now = SteadyMilliseconds();
        wakeAt = pending_.empty() || !away_ ? now + kIdleWaitMilliseconds : nextAttempt_;
        if (stopping_ && stopDeadline_ < wakeAt) wakeAt = stopDeadline_;
    }
    const std::int64_t wait = wakeAt - SteadyMilliseconds();
    if (wait <= 0) return;
    const int socket = open_ ? database_->Socket() : -1;
    if (WaitForSocket(socket, WaitFor::kRead, &wake_, static_cast<int>(wait)).woken) wake_.Take();
}

void DatabaseThread::JournalNewChanges() {
    // On the disk before it is tried: a kill from here on loses nothing.
    std::vector<const Change*> fresh;
    for (Item& item : pending_) {
        if (item.journaled || !std::holds_alternative<Change>(item.work)) continue;
        item.journaled = true;
        fresh.push_back(&std::get<Change>(item.work));
    }
    if (fresh.empty()) return;
    if (!journalOpen_ || !journal_.Append(fresh)) HandBack(JournalFailed{});
}

bool DatabaseThread::EnsureConnected() {
    if (SteadyMilliseconds() < nextAttempt_) return false;
    std::string error;
    if (!database_->EnsureOpen(error)) {
        LoseConnection(error);
        return false;
    }
    open_ = true;
    CountBack();
    return true;
}

void DatabaseThread::LoseConnection(const std::string& error) {
    // A fresh session, also after a transient SQLSTATE: a read-only one may
    // have been a standby's, and the next may reach the new primary.
    database_->Close();
    open_ = false;
    const int shift = failedAttempts_ < 16 ? failedAttempts_ : 16;
    ++failedAttempts_;
    const std::int64_t longest = static_cast<std::int64_t>(options_.retryMilliseconds) << shift;
    const std::int64_t wait =
        longest < options_.retryCapMilliseconds ? longest : options_.retryCapMilliseconds;
    nextAttempt_ = SteadyMilliseconds() + wait / 2 +
                   static_cast<std::int64_t>(NextJitter(jitter_) % (wait / 2 + 1));
    countingBack_ = false;
    if (away_) return;
    away_ = true;
    waitedChanges_ = 0;
    HandBack(StoreAway{error});
}

void DatabaseThread::CountBack() {
    if (!away_ || countingBack_) return;
    countingBack_ = true;
    backLeft_ = 0;
    for (const Item& item : pending_) {
        if (std::holds_alternative<Change>(item.work)) ++backLeft_;
    }
    if (backLeft_ == 0) TellBack();
}

void DatabaseThread::TellBack() {
    away_ = false;
    countingBack_ = false;
    HandBack(StoreBack{waitedChanges_});
}

std::size_t DatabaseThread::ProcessFront() {
    if (const auto* request = std::get_if<Request>(&pending_.front().work)) {
        return RunRequest(*request, pending_.front().sequence) ? 1 : 0;
    }
    std::vector<const Change*> batch;
    for (const Item& item : pending_) {
        const Change* change = std::get_if<Change>(&item.work);
        if (change == nullptr || batch.size() == kBatchChanges) break;
        batch.push_back(change);
    }
    std::string error;
    switch (batch.size() > 1 ? database_->ApplyChanges(batch, error) : BatchOutcome::kRefused) {
        case BatchOutcome::kConnectionLost:
            LoseConnection(error);
            return 0;
        case BatchOutcome::kCommitted:
            for (std::size_t i = 0; i < batch.size(); ++i) CountApplied();
            return batch.size();
        case BatchOutcome::kRefused:
            // One by one: the refused change alone stays out.
            return ApplyChangeItem(*batch.front()) ? 1 : 0;
    }
    return 0;
}

bool DatabaseThread::ApplyChangeItem(const Change& change) {
    std::string error;
    switch (database_->ApplyChange(change, error)) {
        case ApplyOutcome::kConnectionLost:
            LoseConnection(error);
            return false;
        case ApplyOutcome::kRefused:
            Refuse(change, error);
            break;
        case ApplyOutcome::kApplied:
        case ApplyOutcome::kAlreadyApplied:
            break;
    }
    CountApplied();
    return true;
}

void DatabaseThread::Refuse(const Change& change, const std::string& error) {
    // Kept for the operator, who may apply it once the cause is mended.
    if (!refusedOpen_) refusedOpen_ = refused_.Open(options_.refusedPath);
    if (!refusedOpen_ || !refused_.Append(change)) HandBack(JournalFailed{});
    HandBack(ChangeRefused{error, change.id});
}

void DatabaseThread::CountApplied() {
    failedAttempts_ = 0;
    if (replayLeft_ > 0) {
        ++replayed_;
        if (--replayLeft_ == 0) HandBack(JournalReplayed{replayed_});
    }
    if (!countingBack_) return;
    ++waitedChanges_;
    if (--backLeft_ == 0) TellBack();
}

bool DatabaseThread::RunRequest(const Request& request, std::uint64_t sequence) {
    std::string error;
    std::optional<Result> result;
    switch (database_->Read(request, sequence, result, error)) {
        case ReadOutcome::kRead:
            failedAttempts_ = 0;
            HandBack(std::move(*result));
            return true;
        case ReadOutcome::kConnectionLost:
            LoseConnection(error);
            return false;
        case ReadOutcome::kFailed:
            break;
    }
    HandBack(ReadFailed{error, std::holds_alternative<AllTracksRequest>(request)});
    return true;
}

void DatabaseThread::ReadNotifications() {
    if (!database_->IsOpen()) {
        LoseConnection("the connection to the database was closed");
        return;
    }
    // A payload names what to read again, and the rows say what it is: any
    // database user may notify, only the kerbo role writes the rows. Every
    // field count is exact; a track's name is in hex; anything else is ignored.
    ReadHints hints;
    bool any = false;
    for (const std::string& payload : database_->TakeNotifications()) {
        const std::vector<std::string> f = PayloadFields(payload);
        if (f.size() < 2 || f[1].empty() || f[1] == options_.instance) continue;
        const std::string& kind = f[0];
        std::optional<std::string> name;
        if (f.size() == 3) name = BytesOfHex(f[2]);
        if (name && !IsTrackRowName(*name)) name.reset();
        if (kind == "top" && name) {
            hints.topTens.insert(*name);
        } else if (kind == "track" && name) {
            hints.tracks.insert(*name);
        } else if (kind == "tracks" && f.size() == 2) {
            hints.catalogue = true;
        } else if (kind == "plays" && f.size() == 2) {
            hints.playCounts = true;
        } else {
            continue;
        }
        any = true;
    }
    if (any) HandBack(std::move(hints));
}

void DatabaseThread::TellWaitingCareerReads() {
    for (Item& item : pending_) {
        const auto* request = std::get_if<Request>(&item.work);
        const auto* career = request ? std::get_if<CareerRequest>(request) : nullptr;
        if (career == nullptr || item.toldUnavailable) continue;
        item.toldUnavailable = true;
        HandBack(CareerUnavailable{career->playerid, career->generation});
    }
}

void DatabaseThread::ClearJournalWhenDone() {
    // Every journaled change not yet applied is still pending: none left
    // means the journal holds only what the database has.
    for (const Item& item : pending_) {
        if (std::holds_alternative<Change>(item.work)) return;
    }
    if (journalOpen_) journal_.Clear();
}

}  // namespace kerbo::store
