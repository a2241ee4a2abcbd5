// The PostgreSQL store: the data::Store of a server that shares its tracks,
// top lists and careers with other servers through one database. The
// server's thread never waits for the database: saves become changes
// handed to the database thread, a profile arrives a few milliseconds after
// the connect, and what other servers change arrives at a tick.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/player_slot.h"
#include "data/store.h"
#include "data/track_reload.h"
#include "store/database_thread.h"

namespace kerbo::store {

struct PostgresStoreOptions {
    DatabaseThreadOptions thread;
    std::string server;       // this server's name in what it records
    std::string description;  // where the data is, for console lines (no secret)
};

// What the database holds of a player's career (or will, once every change
// handed over is applied): a save sends the difference.
struct CareerBase {
    std::string description;
    std::int32_t totalScore = 0;
    std::int32_t rankedScore = 0;
    std::int32_t playCount = 0;
    std::int32_t finishedCount = 0;
    std::int32_t topRanks = 0;
    std::vector<std::int32_t> totalRanks;
    std::vector<std::int32_t> rankedRanks;
    std::vector<data::EventInfoEntry> bests;
};

class PostgresStore final : public data::Store {
public:
    // `connection`: open, migrated; used for the start-up reads, then handed
    // to the database thread. `tracks`: read at Load, with their documents.
    PostgresStore(PostgresStoreOptions options, Connection connection, std::vector<Change> replay);
    ~PostgresStore() override;

    bool LoadProfile(int playerid, std::string_view playerName) override;
    bool SaveProfile(int playerid, std::string_view playerName) override;
    void ForgetProfile(int playerid) override;
    bool LoadTracks() override;
    void ReloadTracks() override;
    bool ReloadTrack(std::string_view name) override;
    bool SaveTrack(const data::Track& track, data::TrackChange change) override;
    bool MoveTrack(std::string_view from, std::string_view to) override;
    bool DeleteTrack(std::string_view name) override;
    void RecordFinish(const data::FinishRecord& finish) override;
    void Tick() override;
    std::string TracksLocation() const override;

    // Unload: what is queued is tried for at most `milliseconds`; the rest
    // stays in the journal.
    void Stop(int milliseconds);
    // Benchmarks and tests: waits until the thread has done all handed over.
    bool WaitIdle(int milliseconds) { return thread_ && thread_->WaitIdle(milliseconds); }
    DatabaseProgress Progress() { return thread_ ? thread_->Progress() : DatabaseProgress{}; }

private:
    struct ProfileState {
        std::uint64_t generation = 0;
        std::optional<CareerBase> base;  // set once the profile arrived
        // The database was away at the connect: the slot counts from zero,
        // its saves send increments, and the stored career is added in when
        // it arrives.
        bool provisional = false;
    };

    DatabaseThread& Thread();
    Change NewChange();
    std::uint64_t Hand(Change change);
    Statement Notification(const std::string& kind, const std::string& name,
                           const std::string& to = {}) const;
    void Apply(Result& result);
    void ApplyCareer(CareerLoaded& loaded);
    void ApplyCareerUnavailable(const CareerUnavailable& unavailable);
    void ApplyTopTen(TopTenRead& read);
    void ApplyTrack(TrackRead& read);
    void ApplyAllTracks(AllTracksRead& read);
    // A reload applied (or failed): its count line.
    void FinishReload();
    void NoteStored(data::StoredTrack stored);
    void ApplyRename(const TrackRenamed& renamed);

    PostgresStoreOptions options_;
    std::optional<Connection> startConnection_;  // until the thread takes it
    std::vector<Change> replay_;
    std::unique_ptr<DatabaseThread> thread_;
    std::array<ProfileState, data::kPlayerSlotCount> profiles_;
    std::map<std::string, std::string> documents_;  // each track's kept bytes
    // The last change of this server touching each track's top list: a top
    // list read before it was applied would drop this server's own entry.
    std::map<std::string, std::uint64_t> lastTopChange_;
    // Reloads handed to the database thread and not yet applied, and what
    // this server stored since the first of them: the database read them
    // before, so each reload does them again on what it swaps in.
    int reloadsPending_ = 0;
    std::vector<data::StoredTrack> storedMeanwhile_;
};

}  // namespace kerbo::store
