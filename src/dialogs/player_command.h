// Dialog lines act by running a "/r" command for the player, exactly as if
// typed, so that every check of the interpreter applies.
#pragma once

#include <string>

namespace kerbo::dialogs {

void RunPlayerCommand(int playerid, const std::string& text);

// Lines that stand for a track act on the catalogue entry they showed, not
// on a name re-read from a command text: "/r track NAME" and "/r start NAME
// LEVEL" with their checks, for the entry at `trackIndex` (-1: gone).
void ShowTrackDetailsFor(int playerid, int trackIndex);
void StartEventFor(int playerid, int trackIndex, int level);

// "/r leave_cause_of_admin" for a participant: the admin panel's forced end.
void LeaveEventByAdmin(int playerid);

}  // namespace kerbo::dialogs
