/*
 * Carries out database requests over a single optional connection, which EnsureOpen makes or
 * replaces and Close drops. Changes are handed to the statement functions, while reads are
 * dispatched on the request's type and come back as a result or as an error with a retry verdict.
 * Apart from ReadStartTracks, IsOpen, Socket, Close and WakeWhileWaiting, the operations
 * dereference the connection unchecked, so EnsureOpen must have succeeded first. The waiter and
 * the LISTEN state are kept beside the connection because both must be set up again on a new one.
 */
#include "store/postgres/postgres_database.h"

#include <utility>
#include <variant>
#include <vector>

#include "store/postgres/bytea_text.h"
#include "store/postgres/career_rows.h"
#include "store/postgres/row_values.h"
#include "store/postgres/statements.h"
#include "store/postgres/top_ten.h"
#include "store/postgres/track_rows.h"

namespace kerbo::store {
namespace {

// Hex keeps a name's raw bytes out of the client encoding; BytesOfHex turns them back.
constexpr const char* kPlayCountsSql = "SELECT encode(name, 'hex'), play_count FROM tracks";

class PostgresDatabase final : public Database {
public:
    PostgresDatabase(std::shared_ptr<const Libpq> libpq, std::string conninfo, Deadlines deadlines,
                     std::optional<Connection> connection)
        : libpq_(std::move(libpq)),
          conninfo_(std::move(conninfo)),
          deadlines_(deadlines),
          connection_(std::move(connection)) {}

    // Uses only a connection that already exists and never opens one. No value means there was
    // none, while a failed query gives a value with its ok flag false.
    std::optional<StartTracks> ReadStartTracks() override {
        if (!connection_) return std::nullopt;
        StoredTracksResult stored = ReadStoredTracks(*connection_);
        return StartTracks{stored.ok, std::move(stored.error), std::move(stored.tracks)};
    }
    bool EnsureOpen(std::string& error) override {
        // A dead connection is dropped here so that the next step makes a new one.
        if (connection_ && !IsConnected(*connection_)) connection_.reset();
        if (!connection_) {
            // LISTEN belongs to a server session, so a new connection has to register again.
            listening_ = false;
            ConnectOutcome outcome = Connect(libpq_, conninfo_, waiter_, deadlines_);
            if (!outcome.connection) {
                error = outcome.error;
                return false;
            }
            connection_ = std::move(outcome.connection);
        }
        // Retried on each call until it succeeds. If the server refuses LISTEN but the session
        // stays up, the call still answers true, and the database works without notifications.
        if (!listening_) {
            const QueryResult listen = Execute(*connection_, "LISTEN " KERBO_NOTIFICATION_CHANNEL);
            listening_ = listen.ok;
            if (!listen.ok && !IsConnected(*connection_)) {
                error = listen.error;
                return false;
            }
        }
        return true;
    }
    bool IsOpen() override { return connection_ && IsConnected(*connection_); }
    void Close() override {
        connection_.reset();
        listening_ = false;
    }
    int Socket() override {
        return IsOpen() ? connection_->libpq->functions.socket(connection_->handle.get()) : -1;
    }
    BatchOutcome ApplyChanges(const std::vector<const Change*>& changes,
                              std::string& error) override {
        return store::ApplyChanges(*connection_, changes, error);
    }
    ApplyOutcome ApplyChange(const Change& change, std::string& error) override {
        return store::ApplyChange(*connection_, change, error);
    }
    ReadOutcome Read(const Request& request, std::uint64_t sequence, std::optional<Result>& result,
                     std::string& error) override {
        result = ReadOnce(request, sequence, error);
        if (result) return ReadOutcome::kRead;
        // A read the server gave up for a passing cause (a statement timeout
        // behind a lock, a shutdown) is done again, as a change would be.
        if (IsTransientFailure(*connection_, {false, error, {}, connection_->lastSqlstate})) {
            return ReadOutcome::kConnectionLost;
        }
        return ReadOutcome::kFailed;
    }
    std::vector<std::string> TakeNotifications() override {
        std::vector<std::string> payloads;
        for (Notification& notification : store::TakeNotifications(*connection_)) {
            // The session may hear other channels; their payloads are not kerbo's.
            if (notification.channel != kNotificationChannel) continue;
            payloads.push_back(std::move(notification.payload));
        }
        return payloads;
    }
    void WakeWhileWaiting(Waiter* waiter) override {
        // Kept for connections made later as well as given to the present one. Only the pointer is
        // stored, so the waiter must stay alive until another or null replaces it.
        waiter_ = waiter;
        if (connection_) connection_->waiter = waiter;
    }

private:
    std::optional<Result> ReadOnce(const Request& request, std::uint64_t sequence,
                                   std::string& error) {
        if (const auto* career = std::get_if<CareerRequest>(&request)) {
            CareerLoaded loaded{career->playerid, career->generation, CareerRead::kFailed, {}};
            loaded.read = ReadCareer(*connection_, career->player, loaded.career, error);
            // Every outcome but kFailed counts as an answer and travels in loaded.read.
            if (loaded.read != CareerRead::kFailed) return loaded;
            return std::nullopt;
        }
        if (const auto* top = std::get_if<TopTenRequest>(&request)) {
            TopTenResult read = TopTen(*connection_, top->track);
            error = read.error;
            if (read.ok) return TopTenRead{top->track, sequence, std::move(read.entries)};
            return std::nullopt;
        }
        if (const auto* track = std::get_if<TrackRequest>(&request)) {
            TrackRowsResult rows = ReadTrackRows(*connection_, &track->name);
            // The second query runs only after the first succeeded, so the error reported is that
            // of the query that failed.
            TopTenResult top = rows.ok ? TopTen(*connection_, track->name) : TopTenResult{};
            error = rows.ok ? top.error : rows.error;
            if (!rows.ok || !top.ok) return std::nullopt;
            TrackRead read{track->name, sequence, std::nullopt, std::move(top.entries)};
            // A track without a row is still a successful read, with row left empty.
            if (!rows.rows.empty()) read.row = std::move(rows.rows.front());
            return read;
        }
        if (std::holds_alternative<PlayCountsRequest>(request)) {
            QueryResult counts = Execute(*connection_, kPlayCountsSql);
            error = counts.error;
            if (!counts.ok) return std::nullopt;
            PlayCountsRead read{sequence, {}};
            for (const std::vector<std::string>& row : counts.rows) {
                std::optional<std::string> name;
                if (row.size() == 2) name = BytesOfHex(row[0]);
                // A row of another width or with unreadable hex is skipped; it does not fail the
                // whole read.
                if (name) read.counts.emplace_back(std::move(*name), IntValue(row[1]));
            }
            return read;
        }
        // Any request not matched above ends here and reads every track with its top ten.
        TrackRowsResult rows = ReadTrackRows(*connection_);
        AllTopTensResult tops = rows.ok ? AllTopTens(*connection_) : AllTopTensResult{};
        error = rows.ok ? tops.error : rows.error;
        if (!rows.ok || !tops.ok) return std::nullopt;
        return AllTracksRead{std::move(rows.rows), std::move(tops.byTrack)};
    }

    // Members are destroyed in reverse order, so connection_ goes before this reference to the
    // library does.
    std::shared_ptr<const Libpq> libpq_;
    std::string conninfo_;
    Deadlines deadlines_;
    std::optional<Connection> connection_;
    Waiter* waiter_ = nullptr;
    bool listening_ = false;
};

}  // namespace

// A connection passed in is used as it is, but listening_ starts false, so the first EnsureOpen
// still sends LISTEN on it.
std::unique_ptr<Database> MakePostgresDatabase(std::shared_ptr<const Libpq> libpq,
                                               std::string conninfo, Deadlines deadlines,
                                               std::optional<Connection> connection) {
    return std::make_unique<PostgresDatabase>(std::move(libpq), std::move(conninfo), deadlines,
                                              std::move(connection));
}

}  // namespace kerbo::store
