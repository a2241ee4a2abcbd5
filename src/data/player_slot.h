// One slot per player id: the career profile mirrored from the player's
// profile file, and the live race, view and build-mode state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/track.h"
#include "platform/guid.h"

namespace kerbo::data {

inline constexpr int kPlayerSlotCount = 500;

struct EventInfoEntry {
    std::string track;
    float bestTime = 0.0f;  // seconds
};

struct PlayerSlot {
    // Profile group.
    std::int32_t version = 2;
    std::string Description = kNoneText;
    std::int32_t TotalScore = 0;
    std::int32_t RankedScore = 0;
    std::int32_t PlayCount = 0;
    std::int32_t FinishedCount = 0;
    std::int32_t TopRanks = 0;
    // One counter per track level, sized at the slot's last reset; index
    // only below size().
    std::vector<std::int32_t> TrackTotalRanks;
    std::vector<std::int32_t> TrackRankedRanks;
    std::vector<EventInfoEntry> EventInfo;
    // True once the profile group holds this player's profile (read from the
    // file, or new for a player without one). Only such a profile is saved:
    // a blank slot (after a module reload) or one whose file could not be
    // read must never replace the player's file.
    bool profileLoaded = false;

    // Live group.
    std::int32_t checkpointIndex = 0;
    std::int32_t browserOffset = 0;
    std::string viewedTrack;
    // What the event list and the track details last showed, line by line,
    // so that a response acts on the line the player saw: the event of each
    // event line, the level of each level line.
    std::vector<platform::Guid> shownEvents;
    std::vector<std::int32_t> shownLevels;
    std::vector<int> raceObjects;  // player-object ids created for this player

    // Build-mode group.
    bool buildMode = false;
};

extern std::array<PlayerSlot, kPlayerSlotCount> PlayerSlotTable;

// True for the ids that have a slot (0 to 499).
bool IsPlayerSlotId(int playerid);
// The player's slot, or nullptr for an id without one.
PlayerSlot* SlotOfPlayer(int playerid);

// Makes the slot fresh (connect, disconnect) once the race and the editor have
// let go of the player. Ids without a slot are ignored.
void ResetPlayerSlot(int playerid);
// The profile group alone, back to the values of a fresh slot (not loaded).
void ResetProfileGroup(PlayerSlot& slot);

}  // namespace kerbo::data
