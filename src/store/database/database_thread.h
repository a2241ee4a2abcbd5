// The database thread: the only place kerbo waits for the database. The
// server's thread hands it changes and reads and goes on; the thread
// journals every change at once (also while a statement waits for the
// database), applies them in order, runs the reads in the same order (so a
// read sees every change handed before it), listens for what other servers
// change, and hands back what it found. The server's thread takes that at a
// tick (TakeResults). The thread touches no plugin state and writes nothing
// to the console.
//
// A transient failure (the connection went, a deadline passed, a transient
// SQLSTATE) keeps the change for another attempt, after a growing wait; a
// change the database refuses goes to the dead-letter file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "store/database/career_row.h"
#include "store/database/change.h"
#include "store/database/journal.h"
#include "store/database/socket_wait.h"
#include "store/database/track_row.h"

namespace kerbo::store {

class Database;

struct CareerRequest {
    int playerid = -1;
    std::uint64_t generation = 0;
    std::string player;
};
struct TopTenRequest {
    std::string track;
};
struct TrackRequest {
    std::string name;
};
struct AllTracksRequest {};
// Every track's play count, in one query.
struct PlayCountsRequest {};
using Request =
    std::variant<CareerRequest, TopTenRequest, TrackRequest, AllTracksRequest, PlayCountsRequest>;

struct CareerLoaded {
    int playerid = -1;
    std::uint64_t generation = 0;
    CareerRead read = CareerRead::kFailed;
    StoredCareer career;
};
// The database is away: the career is read once it is back (CareerLoaded).
struct CareerUnavailable {
    int playerid = -1;
    std::uint64_t generation = 0;
};
struct TopTenRead {
    std::string track;
    std::uint64_t processedThrough = 0;  // every item up to this sequence was done first
    std::vector<TopTenEntry> entries;
};
struct TrackRead {
    std::string name;
    std::uint64_t processedThrough = 0;
    std::optional<TrackRow> row;  // nullopt: no such track (any more)
    std::vector<TopTenEntry> top;
};
struct AllTracksRead {
    std::vector<TrackRow> rows;
    std::map<std::string, std::vector<TopTenEntry>> tops;
};
struct PlayCountsRead {
    std::uint64_t processedThrough = 0;
    std::vector<std::pair<std::string, std::int32_t>> counts;  // by track name
};
// What other servers' notifications ask to read again, gathered since the
// last of these: only which things, never what they hold (any database
// user may notify).
struct ReadHints {
    std::set<std::string> tracks;   // a track's row and its top ten
    std::set<std::string> topTens;  // a track's top ten
    bool catalogue = false;         // every track
    bool playCounts = false;        // every track's play count
};
struct StoreAway {
    std::string error;
};
struct StoreBack {
    int replayed = 0;  // changes applied that had waited for the database
};
struct JournalReplayed {
    int replayed = 0;
};
// The change is in the dead-letter file.
struct ChangeRefused {
    std::string error;
    std::string changeId;
};
struct ReadFailed {
    std::string error;
    bool catalogue = false;  // a read of every track (AllTracksRequest)
};
struct JournalFailed {};
using Result = std::variant<CareerLoaded, CareerUnavailable, TopTenRead, TrackRead, AllTracksRead,
                            StoreAway, StoreBack, JournalReplayed, ChangeRefused, ReadFailed,
                            JournalFailed, PlayCountsRead, ReadHints>;

struct DatabaseThreadOptions {
    std::string instance;  // this server's id in notifications: its own are not read back
    std::string journalPath;
    // The dead-letter file; empty: beside the journal, ".refused" for its
    // ".journal".
    std::string refusedPath = {};
    // The wait after a first failed attempt; it doubles with each further
    // one up to the cap, each wait drawn between its half and its whole.
    int retryMilliseconds = 250;
    int retryCapMilliseconds = 4000;
};

// How far a database thread has got; a reading from any thread.
struct DatabaseProgress {
    std::uint64_t handed = 0;  // the last sequence handed over
    std::uint64_t done = 0;    // every item up to this sequence is done
};

class DatabaseThread {
public:
    // `database`: opened on the thread when it is not open yet. `replay`: a
    // journal's changes left from before, applied first.
    DatabaseThread(DatabaseThreadOptions options, std::unique_ptr<Database> database,
                   std::vector<Change> replay);
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;
    // Tries what is queued for at most `drainMilliseconds` (Stop), then ends;
    // what is left stays in the journal for the next start.
    ~DatabaseThread();

    // Each hand-over has a sequence number, increasing from 1.
    std::uint64_t Hand(Change change);
    std::uint64_t Hand(Request request);
    std::vector<Result> TakeResults();
    // Waits until everything handed so far is done or `milliseconds` passed.
    bool WaitIdle(int milliseconds);
    DatabaseProgress Progress();
    void Stop(int drainMilliseconds);

private:
    struct Item {
        std::uint64_t sequence = 0;
        std::variant<Change, Request> work;
        bool journaled = false;
        bool toldUnavailable = false;  // a career read told it waits for the database
    };

    void Run();
    void TakeInbox(std::unique_lock<std::mutex>& lock);
    // Takes what was handed and journals it: at each turn of the loop and
    // at each wake-up while a statement waits.
    void JournalHanded();
    void JournalNewChanges();
    bool StopDue();
    void FollowStop();
    void ApplyPending();
    void Sleep();
    bool EnsureConnected();
    // A transient failure: the connection is closed, the next attempt comes
    // after the backoff; the console is told once per outage.
    void LoseConnection(const std::string& error);
    void CountBack();
    void TellBack();
    // The items done from the front of the queue (a request, or a batch of
    // changes); 0 when the connection went and they stay for the next attempt.
    std::size_t ProcessFront();
    bool ApplyChangeItem(const Change& change);
    void Refuse(const Change& change, const std::string& error);
    void CountApplied();
    bool RunRequest(const Request& request, std::uint64_t sequence);
    void ReadNotifications();
    void TellWaitingCareerReads();
    void HandBack(Result result);
    void ClearJournalWhenDone();

    DatabaseThreadOptions options_;
    std::unique_ptr<Database> database_;
    bool open_ = false;  // opened and not lost since
    Journal journal_;
    bool journalOpen_ = false;
    Journal refused_;
    bool refusedOpen_ = false;

    std::mutex mutex_;
    WakeSignal wake_;
    std::condition_variable idle_;
    std::vector<Item> inbox_;
    std::vector<Result> outbox_;
    std::uint64_t handed_ = 0;
    std::uint64_t done_ = 0;  // every item up to this sequence is done
    bool stopping_ = false;
    std::int64_t stopDeadline_ = 0;

    // The thread's own. Items stay where they are while more are added (a
    // deque), so a statement under way keeps its change while it journals.
    std::deque<Item> pending_;
    Waiter waiter_;
    bool away_ = false;          // an outage was told, its end not yet
    bool countingBack_ = false;  // connected again, applying what waited
    int waitedChanges_ = 0;      // changes applied that waited for the database
    int backLeft_ = 0;           // changes still to apply before the outage is over
    int replayLeft_ = 0;         // journal changes from before still to apply
    int replayed_ = 0;
    int failedAttempts_ = 0;
    std::uint32_t jitter_ = 0;
    std::int64_t nextAttempt_ = 0;

    std::thread thread_;
};

}  // namespace kerbo::store
