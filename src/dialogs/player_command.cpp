#include "dialogs/player_command.h"

#include "commands/race_command.h"

namespace kerbo::dialogs {

void RunPlayerCommand(int playerid, const std::string& text) {
    commands::RaceCommand(playerid, text.c_str());
}

void LeaveEventByAdmin(int playerid) { commands::LeaveCommandOfAdmin(playerid); }

}  // namespace kerbo::dialogs
