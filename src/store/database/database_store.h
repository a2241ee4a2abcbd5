// The database store: the Store of a server that shares its tracks, top
// lists and careers with other servers through one database, whatever its
// kind (the Database of database.h speaks its dialect). Load alone waits for
// it: the tracks are read synchronously from the connection the chosen
// kind opened and migrated, since the module does not start without them.
// From then on the server's thread never waits: saves become changes handed
// to the database thread, a profile arrives a few milliseconds after the
// connect, and what other servers change arrives at a tick.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/player_slot.h"
#include "store/database/database.h"
#include "store/database/database_thread.h"
#include "store/store.h"
#include "store/stored_meanwhile.h"

namespace kerbo::store {

struct DatabaseStoreOptions {
    DatabaseThreadOptions thread;
    std::string server;                   // this server's name in what it records
    std::string description;              // where the data is, for console lines (no secret)
    std::string kindName = "PostgreSQL";  // the database's kind in console lines
};

class DatabaseStore final : public Store {
public:
    // `database`: open when Load is to read the tracks from it (its
    // ReadStartTracks), then handed to the database thread. `replay`: a
    // journal's changes left from before.
    DatabaseStore(DatabaseStoreOptions options, std::unique_ptr<Database> database,
                  std::vector<Change> replay);
    ~DatabaseStore() override;

    bool LoadProfile(int playerid, std::string_view playerName) override;
    bool SaveProfile(int playerid, std::string_view playerName,
                     const data::Career& career) override;
    void ForgetProfile(int playerid) override;
    bool LoadTracks() override;
    void ReloadTracks() override;
    bool ReloadTrack(std::string_view name) override;
    bool SaveTrack(const data::Track& track, TrackChange change) override;
    bool MoveTrack(std::string_view from, std::string_view to) override;
    bool DeleteTrack(std::string_view name) override;
    void RecordFinish(const FinishRecord& finish) override;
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
        // What the database holds of the career (or will, once every change
        // handed over is applied): a save sends the difference. Set once the
        // profile arrived.
        std::optional<data::Career> base;
        // The database was away at the connect: the slot counts from zero,
        // its saves send increments, and the stored career is added in when
        // it arrives.
        bool provisional = false;
        // The name the profile was asked for: a career made or merged on
        // arrival is saved under it.
        std::string player;
    };

    // A change held back until the save that completes it in the same call:
    // a finish waits for its player's career (SaveProfile), a rename for the
    // track's content under its new name (SaveTrack), so that neither half
    // is ever stored alone. Any other hand-over, and the tick, hands it as
    // it is.
    struct HeldChange {
        enum class Kind { kFinish, kRename } kind;
        std::string key;  // the finisher's name; the track's new name
        Change change;
        std::string track;
    };
    // A track save handed over: the game master who made it hears of its
    // refusal.
    struct TrackSave {
        std::string changeId;
        std::string name;
        bool renamed = false;
    };

    DatabaseThread& Thread();
    Change NewChange();
    // Hands the held change first, keeping the order of hand-overs.
    std::uint64_t Hand(Change change);
    std::uint64_t Hand(Request request);
    void HandHeld();
    std::optional<HeldChange> TakeHeld(HeldChange::Kind kind, const std::string& key);
    std::uint64_t HandTrackSave(Change change, const std::string& name, bool renamed);
    void NoteRowChange(const std::string& name, std::uint64_t sequence);
    // This server's clock for order: wall-clock milliseconds, strictly
    // increasing, so that of a clear and a finish made one after the other
    // the later is later also within one millisecond.
    std::int64_t ServerMilliseconds();
    Statement Notification(const std::string& kind, const std::string& name = {}) const;
    void ApplyRefused(const ChangeRefused& refused);
    void ApplyPlayCounts(const PlayCountsRead& read);
    void TakeHints(const ReadHints& hints);
    // The reads the hints gathered since the last tick ask for, each once.
    void ReadHinted();
    void ForgetSettledTrackSaves(std::uint64_t done);
    void Apply(Result& result);
    void ApplyCareer(CareerLoaded& loaded);
    void ApplyCareerUnavailable(const CareerUnavailable& unavailable);
    // The arrived profile, as its slot now holds it.
    void SaveArrived(int playerid);
    void ApplyTopTen(TopTenRead& read);
    void ApplyTrack(TrackRead& read);
    void ApplyAllTracks(AllTracksRead& read);
    // A catalogue read applied (or failed): a reload's count line.
    void FinishReload();
    void ReadCatalogue(bool reload);
    void NoteStored(StoredTrackChange stored);

    DatabaseStoreOptions options_;
    std::unique_ptr<Database> database_;  // until the thread takes it
    std::vector<Change> replay_;
    std::unique_ptr<DatabaseThread> thread_;
    std::array<ProfileState, data::kPlayerSlotCount> profiles_;
    std::map<std::string, std::string> documents_;  // each track's kept bytes
    // The last change of this server touching each track's top list: a top
    // list read before it was applied would drop this server's own entry.
    std::map<std::string, std::uint64_t> lastTopChange_;
    // The last change of this server touching each track's row: a read of
    // the row before it was applied would undo this server's own change.
    std::map<std::string, std::uint64_t> lastRowChange_;
    // Catalogue reads handed to the database thread and not yet applied
    // (true: a reload, with its count line), and what this server stored
    // since the first of them: the database read them before, so each read
    // does them again on what it swaps in.
    std::deque<bool> catalogueReads_;
    std::vector<StoredTrackChange> storedMeanwhile_;
    std::optional<HeldChange> held_;
    std::int64_t lastStamp_ = 0;
    std::map<std::uint64_t, TrackSave> trackSaves_;  // by sequence, until done
    // Track saves refused in this tick, told at its end (TrackSaveRefused),
    // after what the tick applied.
    std::vector<std::string> refusedTrackSaves_;
    ReadHints hints_;
    std::int64_t lastPlayCountsRead_ = 0;
    bool playCountsRead_ = false;  // one was handed already
};

}  // namespace kerbo::store
