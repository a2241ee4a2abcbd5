// What the database thread needs of a database, and all it knows of one:
// the thread (its journal, retries with a growing wait, the dead-letter
// file, the order of changes and reads, the hints of other servers) decides
// nothing a database's dialect decides. PostgreSQL's side (libpq, the SQL
// texts, SQLSTATE classes, the schema) is postgres/postgres_database.h;
// tests fake it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database/change.h"
#include "store/database/database_thread.h"
#include "store/database/socket_wait.h"
#include "store/database/track_row.h"

namespace kerbo::store {

enum class ReadOutcome {
    kRead,
    kFailed,          // refused or unreadable: told as ReadFailed
    kConnectionLost,  // the connection went, or a passing cause: done again later
};

// Every track, as Load reads them.
struct StartTracks {
    bool ok = false;
    std::string error;
    std::vector<StoredTrack> tracks;  // name order, refused rows left out (each logged)
};

// Called on the database thread only, but for ReadStartTracks.
class Database {
public:
    virtual ~Database() = default;
    // Load's read of every track, on the server's thread before the
    // database thread starts: the one read the server waits for, since the
    // module does not start without its tracks. nullopt: this database
    // gives none then (it is opened on the thread, and Load reads none).
    virtual std::optional<StartTracks> ReadStartTracks() { return std::nullopt; }
    // Open and listening for the hints of other servers; false with the
    // error when it cannot be opened now (tried again after a wait).
    virtual bool EnsureOpen(std::string& error) = 0;
    virtual bool IsOpen() = 0;
    virtual void Close() = 0;
    // What the thread also waits on while idle; -1: nothing.
    virtual int Socket() = 0;
    // Several changes in one transaction (ApplyChanges of change.h's
    // meaning), or one.
    virtual BatchOutcome ApplyChanges(const std::vector<const Change*>& changes,
                                      std::string& error) = 0;
    virtual ApplyOutcome ApplyChange(const Change& change, std::string& error) = 0;
    // A request's result, read after every item up to `sequence`.
    virtual ReadOutcome Read(const Request& request, std::uint64_t sequence,
                             std::optional<Result>& result, std::string& error) = 0;
    // The payloads other servers notified since the last call (kNotify).
    virtual std::vector<std::string> TakeNotifications() = 0;
    // The thread's wake-up while a statement waits (journaling what is
    // handed meanwhile); a database that never waits ignores it.
    virtual void WakeWhileWaiting(Waiter* /*waiter*/) {}
};

}  // namespace kerbo::store
