/*
 * Routes the calls of the rest of the module to whichever store is active, through two unowned
 * pointers: the store and the sink. Some calls are checked first against the player's slot or the
 * sink's tracks, and a refused one never reaches the store. Others pass straight through.
 */
#include "store/store.h"

#include "host/log.h"
#include "store/ini/ini_store.h"
#include "store/store_events.h"

namespace kerbo::store {
namespace {

// The store in use, set by the wiring at Load, and the sink the stores
// report to, set by the wiring at every module reset
// (plugin/module_reset.cpp).
Store* activeStore = nullptr;

StoreSink* sink = nullptr;

}  // namespace

// With no store set this falls back to the INI store, so callers need no null check.
Store& ActiveStore() { return activeStore != nullptr ? *activeStore : TheIniStore(); }

void UseStore(Store* store) { activeStore = store; }

// Valid only after UseSink was given a sink; unlike the store, it has no fallback.
StoreSink& Sink() { return *sink; }

void UseSink(StoreSink* wired) { sink = wired; }

bool SaveProfile(int playerid, std::string_view playerName, const data::PlayerSlot& slot) {
    // Saving a slot whose profile never arrived would put its fresh values over the stored career.
    if (!data::IsPlayerSlotId(playerid) || !slot.profileLoaded) return false;
    return ActiveStore().SaveProfile(playerid, playerName, slot);
}

void LogRefusedProfileName(int playerid) {
    host::Log(
        "    > Kerbo: The name of player %d can't be a file name, the profile won't be loaded or "
        "saved.",
        playerid);
}

void RecordFinish(const FinishRecord& finish) { ActiveStore().RecordFinish(finish); }

void ReloadTracks() { ActiveStore().ReloadTracks(); }

bool LoadTrackByName(std::string_view name) { return ActiveStore().ReloadTrack(name); }

bool SaveTrack(std::string_view name, TrackChange change) {
    // The caller gives just a name; what gets saved is the track as the sink holds it at this
    // moment.
    const data::Track* track = Sink().ShownTrack(name);
    if (track == nullptr) return false;
    return ActiveStore().SaveTrack(*track, change);
}

bool MoveTrack(std::string_view from, std::string_view to) {
    return ActiveStore().MoveTrack(from, to);
}

bool DeleteTrack(std::string_view name) {
    if (Sink().ShownTrack(name) == nullptr) return false;
    return ActiveStore().DeleteTrack(name);
}

}  // namespace kerbo::store
