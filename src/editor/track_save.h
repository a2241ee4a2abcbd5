// Saving the working track (track menu line 8) to the catalogue and its
// file, and what a save must not lose: the play count and top list that
// events changed meanwhile, another builder's save of the same track, and
// the working copy when the file cannot be written.
#pragma once

#include <string>

#include "data/player_slot.h"

namespace kerbo::editor {

// The catalogued name of the track under edit (editor mode 1), or empty
// when creating: the one name whose file a new name may share.
std::string EditedTrackOwnName(const data::PlayerSlot& slot);

// True when the two tracks have the same content apart from what events
// change (play count, top list) and what reading derives (version, timed
// levels).
bool SameEditedContent(const data::Track& a, const data::Track& b);

void SaveWorkingTrack(int playerid, data::PlayerSlot& slot);

}  // namespace kerbo::editor
