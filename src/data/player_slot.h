// One slot per player id: the career profile mirrored from the player's
// profile file, and the live view and build-mode state with the race's
// objects (a racer's progress is the event's: race::Participant).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/career.h"
#include "data/track.h"
#include "platform/guid.h"

namespace kerbo::data {

inline constexpr int kPlayerSlotCount = 500;

// A second-level working copy of the editor: a count and its list, as a
// track keeps them.
template <typename T>
struct EditorWorkingList {
    std::uint32_t count = 0;
    std::vector<T> elements;
};

enum class CheckpointField { X, Y, Z, Size };
enum class ObjectField { X, Y, Z, RotX, RotY, RotZ, DrawDistance };

// The profile group is the slot's Career.
struct PlayerSlot : Career {
    // True once the profile group holds this player's profile (read from the
    // file, or new for a player without one). Only such a profile is saved:
    // a blank slot (after a module reload) or one whose file could not be
    // read must never replace the player's file.
    bool profileLoaded = false;

    // Live group.
    std::int32_t browserOffset = 0;
    std::string viewedTrack;
    // What the event list, the track details and the track browser last
    // showed, line by line, so that a response acts on the line the player
    // saw: the event of each event line, the level of each level line, the
    // name of each track line (the catalogue's key: a track renamed since
    // has left).
    std::vector<platform::Guid> shownEvents;
    std::vector<std::int32_t> shownLevels;
    std::vector<std::string> shownTracks;
    std::vector<int> raceObjects;  // player-object ids created for this player

    // Build-mode group. Each optional is the one owner of its working copy.
    bool buildMode = false;
    std::int32_t editorMode = 0;  // 0 creating, 1 editing a catalogued track
    std::optional<Track> workingTrack;
    std::int32_t workingTrackIndex = 0;
    std::int32_t levelIndex = 0;
    std::optional<LevelInfo> workingLevels;
    std::optional<EditorWorkingList<Checkpoint>> workingCheckpoints;
    std::int32_t editCheckpointIndex = 0;
    std::optional<Checkpoint> editedCheckpoint;
    CheckpointField checkpointField = CheckpointField::X;
    bool awaitingPosition = false;
    std::optional<EditorWorkingList<TrackObject>> workingObjects;
    std::optional<TrackObject> editedObject;
    ObjectField objectField = ObjectField::X;
    std::int32_t editObjectIndex = 0;
    bool visualEdit = false;
    // The catalogue entry as the edit began (editor mode 1): a save refuses
    // when another save has replaced or renamed it since.
    std::optional<Track> editBase;
    bool topListCleared = false;  // in this edit
};

// Module state of the data layer, made fresh by the module reset
// (plugin/module_reset.cpp).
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
