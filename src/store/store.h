// Where profiles and tracks (with their top lists) are kept. The INI store,
// the default, keeps them in files under scriptfiles/Kerbo/; a database that
// several servers share is chosen in Settings.ini and made the active store
// at Load. Settings stay in Settings.ini whatever the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/player_slot.h"
#include "data/track.h"

namespace kerbo::store {

// Why a track is saved: a store that keeps counters and finishes apart from
// the track (the database) writes only what the reason changed.
// A finish that enters the top list is no track save: the finish carries
// it (FinishRecord).
enum class TrackChange {
    kPlayed,            // PlayCount went up by one
    kEdited,            // a game master saved it in the editor
    kEditedTopCleared,  // the same, with the top list cleared in that edit
};

// One finish, as the finishing server saw it. A time that entered this
// server's top list comes with the track as the entry left it, to every
// store alike: the INI store writes that track's file, the database, whose
// top list is a query over the finishes, tells the other servers to read it
// again.
struct FinishRecord {
    std::string track;
    std::string player;
    float time = 0.0f;  // seconds
    std::int64_t timeMs = 0;
    std::int32_t vehicleModel = 0;
    float vehicleHealth = 0.0f;
    std::int32_t level = 0;  // -1 for an event without time limit
    // The track with this finish in its top list; null: the time did not
    // enter it. Read during the call only.
    const data::Track* topListTrack = nullptr;
};

class Store {
public:
    virtual ~Store() = default;

    // Reads the player's profile and hands it to the sink (ProfileArrived),
    // or makes it (firstUse). True when a stored profile arrived now; a
    // store that fetches it in the background gives false and hands it at
    // a later tick. A profile that cannot be read is not handed: it stays
    // not loaded, so that nothing is saved over it.
    virtual bool LoadProfile(int playerid, std::string_view playerName) = 0;
    // The career of a player whose profile arrived; a failure logs one
    // console line and gives false.
    [[nodiscard]] virtual bool SaveProfile(int playerid, std::string_view playerName,
                                           const data::Career& career) = 0;
    // The slot is being made fresh: whatever is on its way for it is dropped.
    virtual void ForgetProfile(int /*playerid*/) {}

    // Where the tracks are, for console lines ("scriptfiles/Kerbo/Tracks").
    virtual std::string TracksLocation() const = 0;
    // Start-up: every stored track, to the sink (TracksAppended). False when
    // the tracks could not be read: the module does not start without them.
    [[nodiscard]] virtual bool LoadTracks() = 0;
    // "kerbo reload tracks", with its console lines.
    virtual void ReloadTracks() = 0;
    // The named track as stored now (TrackArrived); a refused one leaves the
    // catalogue (TrackLeft). False when it was refused.
    virtual bool ReloadTrack(std::string_view name) = 0;
    [[nodiscard]] virtual bool SaveTrack(const data::Track& track, TrackChange change) = 0;
    // Gives the stored track its new name; no stored track is no fault.
    [[nodiscard]] virtual bool MoveTrack(std::string_view from, std::string_view to) = 0;
    virtual bool DeleteTrack(std::string_view name) = 0;

    virtual void RecordFinish(const FinishRecord& /*finish*/) {}
    // Once per server tick, on the server's thread.
    virtual void Tick() {}
};

Store& ActiveStore();
// nullptr goes back to the INI store. The caller owns the store and keeps
// it alive while it is active.
void UseStore(Store* store);

// What the race, the editor, the dialogs and the wiring ask of the active
// store.

// The slot's career, stored under the player's name; a failure logs one
// console line and gives false. A profile that is not loaded is not stored
// (false, no line).
[[nodiscard]] bool SaveProfile(int playerid, std::string_view playerName,
                               const data::PlayerSlot& slot);
// A player name that cannot be a file name: its profile is neither loaded nor
// saved, whichever the store (a career must be exportable as a file).
void LogRefusedProfileName(int playerid);

void RecordFinish(const FinishRecord& finish);
// "kerbo reload tracks".
void ReloadTracks();
// The named track as stored now, at its position when catalogued.
bool LoadTrackByName(std::string_view name);
// Saves the named track; false when it is not catalogued or the save failed
// (which logs one console line).
[[nodiscard]] bool SaveTrack(std::string_view name, TrackChange change);
[[nodiscard]] bool MoveTrack(std::string_view from, std::string_view to);
// Deletes the named track from the store; the catalogue is unchanged.
bool DeleteTrack(std::string_view name);

}  // namespace kerbo::store
