// Dialog lines act by running a "/r" command for the player, exactly as if
// typed, so that every check of the interpreter applies.
#pragma once

#include <string>

namespace kerbo::dialogs {

void RunPlayerCommand(int playerid, const std::string& text);

// "/r leave_cause_of_admin" for a participant: the admin panel's forced end.
void LeaveEventByAdmin(int playerid);

}  // namespace kerbo::dialogs
