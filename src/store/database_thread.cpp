/*
 * Runs database work on a thread of its own, so callers hand over changes and requests and collect
 * results without waiting for the database. Hand numbers an item into inbox_; Run moves it to
 * pending_, journals changes, then works from the front, and answers reach outbox_ for
 * TakeResults. mutex_ guards the inbox, outbox, counters and stop flags, while pending_, the
 * connection and the journal belong to the thread once it has started. An item leaves pending_
 * only when it is dealt with, so a lost connection leaves it there for the next attempt.
 */
#include "store/database_thread.h"

#include <chrono>
#include <utility>

#include "store/bytea_text.h"
#include "store/row_values.h"

namespace kerbo::store {
namespace {

// Idle, the thread looks for notifications this often: a record set on
// another server shows here well within a second.
constexpr int kNotificationPollMilliseconds = 20;

constexpr const char* kChannel = "kerbo";

// Changes applied in one transaction at most: a burst commits once, and a
// batch a statement refuses is redone one by one.
constexpr std::size_t kBatchChanges = 256;

// The thread's own clock: the module's may be a test's, and is not this
// thread's to touch.
std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each tab starts a new field, empty ones included: a payload of a single tab gives two empty
// fields, an empty payload gives one.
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

constexpr const char* kPlayCountsSql = "SELECT encode(name, 'hex'), play_count FROM tracks";

}  // namespace

DatabaseThread::DatabaseThread(DatabaseThreadOptions options, std::optional<Connection> connection,
                               std::vector<Change> replay)
    : options_(std::move(options)), connection_(std::move(connection)) {
    journalOpen_ = journal_.Open(options_.journalPath);
    replayLeft_ = static_cast<int>(replay.size());
    // Replayed changes count as journaled already, and their sequence 0 keeps them out of done_,
    // which follows only what Hand numbered.
    for (Change& change : replay) pending_.push_back({0, std::move(change), true});
    // Started last: Run uses the journal and pending_ without a lock.
    thread_ = std::thread([this] { Run(); });
}

DatabaseThread::~DatabaseThread() { Stop(0); }

// The number is given and the item queued under one lock, so inbox order is sequence order and
// done_ can stand for everything up to it.
std::uint64_t DatabaseThread::Hand(Change change) {
    std::lock_guard<std::mutex> lock(mutex_);
    inbox_.push_back({++handed_, std::move(change), false});
    wake_.notify_one();
    return handed_;
}

std::uint64_t DatabaseThread::Hand(Request request) {
    std::lock_guard<std::mutex> lock(mutex_);
    inbox_.push_back({++handed_, std::move(request), false});
    wake_.notify_one();
    return handed_;
}

std::vector<Result> DatabaseThread::TakeResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(outbox_, {});
}

// Waits until each number given out is dealt with, refused or not; false when the time runs out
// first. Replayed changes have no number, so with nothing handed over it returns true at once.
bool DatabaseThread::WaitIdle(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return done_ >= handed_; });
}

DatabaseProgress DatabaseThread::Progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {handed_, done_};
}

// Run keeps working until pending_ is empty or the deadline has passed, which it checks only at
// the top of a round. With 0 it leaves as soon as the inbox is journaled. A later call finds the
// thread joined and returns.
void DatabaseThread::Stop(int drainMilliseconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        stopDeadline_ = SteadyMilliseconds() + drainMilliseconds;
        wake_.notify_one();
    }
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

void DatabaseThread::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        TakeInbox(lock);
        // Journaling writes to the disk, so it runs unlocked and Hand need not wait for it.
        lock.unlock();
        JournalNewChanges();
        lock.lock();
        // Whatever the deadline, nothing handed over leaves without its
        // journal line, also what was handed while journaling.
        if (!inbox_.empty()) continue;
        if (stopping_ && (pending_.empty() || SteadyMilliseconds() >= stopDeadline_)) break;
        lock.unlock();
        const bool connected = EnsureConnected();
        while (connected && !pending_.empty()) {
            const std::size_t count = ProcessFront();
            if (count == 0) break;
            // Read before the erase; a batch's last item has its highest number. A replayed item's
            // 0 must not lower done_, hence the test below.
            const std::uint64_t sequence = pending_[count - 1].sequence;
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
            ClearJournalWhenDone();
            std::lock_guard<std::mutex> done(mutex_);
            if (sequence > done_) done_ = sequence;
            if (done_ >= handed_ && inbox_.empty()) idle_.notify_all();
        }
        if (connection_) ReadNotifications();
        if (!connection_) TellWaitingCareerReads();
        lock.lock();
        if (inbox_.empty() && !stopping_) {
            const int wait =
                connection_ ? kNotificationPollMilliseconds : options_.retryMilliseconds;
            wake_.wait_for(lock, std::chrono::milliseconds(wait));
        } else if (inbox_.empty() && stopping_ && !pending_.empty() && !connection_) {
            // Draining a database that is away: try again soon, until the deadline.
            wake_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
}

void DatabaseThread::JournalNewChanges() {
    // On the disk before it is tried: a kill from here on loses nothing.
    bool failed = false;
    for (Item& item : pending_) {
        if (item.journaled || !std::holds_alternative<Change>(item.work)) continue;
        // Marked before Append, so a failed line is not tried again and a pass gives at most one
        // JournalFailed; the change still goes to the database.
        item.journaled = true;
        if (!journalOpen_ || !journal_.Append(std::get<Change>(item.work))) failed = true;
    }
    if (failed) HandBack(JournalFailed{});
}

bool DatabaseThread::EnsureConnected() {
    if (connection_ && IsConnected(*connection_)) {
        if (!listening_) listening_ = Execute(*connection_, "LISTEN kerbo").ok;
        return true;
    }
    const std::int64_t now = SteadyMilliseconds();
    // Attempts start at least retryMilliseconds apart: with 5000, one at 1000 keeps the next from
    // starting before 6000.
    if (now < nextAttempt_) return false;
    nextAttempt_ = now + options_.retryMilliseconds;
    ConnectOutcome outcome = Connect(options_.libpq, options_.conninfo);
    if (!outcome.connection) {
        LoseConnection(outcome.error);
        return false;
    }
    connection_ = std::move(outcome.connection);
    listening_ = Execute(*connection_, "LISTEN kerbo").ok;
    if (away_) {
        away_ = false;
        backLeft_ = 0;
        // Counts the changes that waited out the outage; CountApplied takes them off and reports
        // StoreBack once, at zero. With none waiting, the report goes out now.
        for (const Item& item : pending_) {
            if (std::holds_alternative<Change>(item.work)) ++backLeft_;
        }
        waitedChanges_ = backLeft_;
        if (backLeft_ == 0) HandBack(StoreBack{0});
    }
    return true;
}

void DatabaseThread::LoseConnection(const std::string& error) {
    connection_.reset();
    listening_ = false;
    // One StoreAway per outage: further failed attempts stay quiet until EnsureConnected clears
    // away_.
    if (away_) return;
    away_ = true;
    HandBack(StoreAway{error});
}

// Returns how many items at the front are finished, 0 when the connection was lost and they must
// stay. Changes are batched only up to the next request, so a read runs after the changes handed
// over before it.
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
    // A single change goes straight to the kRefused path. If the second of three changes is bad,
    // this call applies only the first; the next call tries the other two together, is refused
    // again and reports the second, and the third then goes alone.
    switch (batch.size() > 1 ? ApplyChanges(*connection_, batch, error) : BatchOutcome::kRefused) {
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
    switch (ApplyChange(*connection_, change, error)) {
        case ApplyOutcome::kConnectionLost:
            LoseConnection(error);
            return false;
        case ApplyOutcome::kRefused:
            // A refused change is finished too: reported, counted and dropped, or it would hold up
            // everything behind it.
            HandBack(ChangeRefused{error, change.id});
            break;
        case ApplyOutcome::kApplied:
        case ApplyOutcome::kAlreadyApplied:
            break;
    }
    CountApplied();
    return true;
}

// Refused changes count as well. Replayed ones stand first in pending_, so the first calls are
// theirs.
void DatabaseThread::CountApplied() {
    if (replayLeft_ > 0) {
        ++replayed_;
        if (--replayLeft_ == 0) HandBack(JournalReplayed{replayed_});
    }
    if (backLeft_ > 0 && --backLeft_ == 0) HandBack(StoreBack{waitedChanges_});
}

bool DatabaseThread::RunRequest(const Request& request, std::uint64_t sequence) {
    std::string error;
    std::optional<Result> result;
    if (const auto* career = std::get_if<CareerRequest>(&request)) {
        CareerLoaded loaded{career->playerid, career->generation, CareerRead::kFailed, {}};
        loaded.read = ReadCareer(*connection_, career->player, loaded.career, error);
        if (loaded.read != CareerRead::kFailed) result = std::move(loaded);
    } else if (const auto* top = std::get_if<TopTenRequest>(&request)) {
        TopTenResult read = TopTen(*connection_, top->track);
        error = read.error;
        // The sequence lets the receiver place this read: each item with a lower number was dealt
        // with before it.
        if (read.ok) result = TopTenRead{top->track, sequence, std::move(read.entries)};
    } else if (const auto* track = std::get_if<TrackRequest>(&request)) {
        TrackRowsResult rows = ReadTrackRows(*connection_, &track->name);
        TopTenResult top = rows.ok ? TopTen(*connection_, track->name) : TopTenResult{};
        error = rows.ok ? top.error : rows.error;
        if (rows.ok && top.ok) {
            TrackRead read{track->name, sequence, std::nullopt, std::move(top.entries)};
            // No row is an answer too: row stays empty and the read still succeeds.
            if (!rows.rows.empty()) read.row = std::move(rows.rows.front());
            result = std::move(read);
        }
    } else if (std::holds_alternative<PlayCountsRequest>(request)) {
        QueryResult counts = Execute(*connection_, kPlayCountsSql);
        error = counts.error;
        if (counts.ok) {
            PlayCountsRead read{sequence, {}};
            for (const std::vector<std::string>& row : counts.rows) {
                std::optional<std::string> name;
                if (row.size() == 2) name = BytesOfHex(row[0]);
                if (name) read.counts.emplace_back(std::move(*name), IntValue(row[1]));
            }
            result = std::move(read);
        }
    } else {
        TrackRowsResult rows = ReadTrackRows(*connection_);
        AllTopTensResult tops = rows.ok ? AllTopTens(*connection_) : AllTopTensResult{};
        error = rows.ok ? tops.error : rows.error;
        if (rows.ok && tops.ok)
            result = AllTracksRead{std::move(rows.rows), std::move(tops.byTrack)};
    }
    if (result) {
        HandBack(std::move(*result));
        return true;
    }
    // A lost connection keeps the request at the front to run again. On a live one the read itself
    // failed, so it is reported and dropped rather than blocking the queue.
    if (!IsConnected(*connection_)) {
        LoseConnection(error);
        return false;
    }
    HandBack(ReadFailed{error, std::holds_alternative<AllTracksRequest>(request)});
    return true;
}

void DatabaseThread::ReadNotifications() {
    if (!IsConnected(*connection_)) {
        LoseConnection("the connection to the database was closed");
        return;
    }
    // A payload names what to read again, and the rows say what it is: any
    // database user may notify, only the kerbo role writes the rows. Every
    // field count is exact; a track's name is in hex; anything else is ignored.
    ReadHints hints;
    bool any = false;
    for (const Notification& notification : TakeNotifications(*connection_)) {
        if (notification.channel != kChannel) continue;
        const std::vector<std::string> f = PayloadFields(notification.payload);
        if (f.size() < 2 || f[1].empty() || f[1] == options_.instance) continue;
        const std::string& kind = f[0];
        std::optional<std::string> name;
        if (f.size() == 3) name = BytesOfHex(f[2]);
        // Without a usable name, a "top" or "track" payload falls to the last branch and is
        // ignored.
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

// A career read is told once that it must wait, but stays in pending_, so its career can still
// arrive after a reconnect.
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
