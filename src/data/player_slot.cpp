/*
 * Keeps a fixed table of slots indexed by player id and puts a slot back to its fresh state. An id
 * is checked before it becomes an index, so one outside the table gives nullptr or no effect.
 */
#include "data/player_slot.h"

#include "data/settings.h"
#include "host/natives.h"

namespace kerbo::data {

std::array<PlayerSlot, kPlayerSlotCount> PlayerSlotTable;

bool IsPlayerSlotId(int playerid) { return playerid >= 0 && playerid < kPlayerSlotCount; }

PlayerSlot* SlotOfPlayer(int playerid) {
    return IsPlayerSlotId(playerid) ? &PlayerSlotTable[static_cast<std::size_t>(playerid)]
                                    : nullptr;
}

void ResetProfileGroup(PlayerSlot& slot) {
    Career& career = slot;
    // Assigning through the base reference replaces the profile fields alone; view and editor
    // fields keep their values.
    career = Career{};
    // Lengths come from the settings loaded now; with a level count of 0 both lists stay empty.
    career.TrackTotalRanks.assign(TrackLevelListSize(), 0);
    career.TrackRankedRanks.assign(TrackLevelListSize(), 0);
    slot.profileLoaded = false;
}

void ResetPlayerSlot(int playerid) {
    if (!IsPlayerSlotId(playerid)) return;
    PlayerSlot& slot = PlayerSlotTable[static_cast<std::size_t>(playerid)];

    ResetProfileGroup(slot);
    slot.browserOffset = 0;
    slot.viewedTrack.clear();
    slot.shownEvents.clear();
    slot.shownLevels.clear();
    slot.shownTracks.clear();

    natives::SetPVarInt(playerid, "Kerbo_PlayerInEvent", 0);
    natives::DisablePlayerRaceCheckpoint(playerid);
    slot.buildMode = false;

    // Whatever the editor left listed (an event's objects are already gone).
    for (int object : slot.raceObjects) natives::DestroyPlayerObject(playerid, object);
    slot.raceObjects.clear();
}

}  // namespace kerbo::data
