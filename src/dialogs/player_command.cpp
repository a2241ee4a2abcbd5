/*
 * Hands each dialog action straight to a function of the command layer with its arguments
 * unchanged, so checks and refusals happen there and none here.
 */
#include "dialogs/player_command.h"

#include "commands/race_command.h"

namespace kerbo::dialogs {

void RunPlayerCommand(int playerid, const std::string& text) {
    commands::RaceCommand(playerid, text.c_str());
}

void ShowTrackDetailsFor(int playerid, int trackIndex) {
    commands::TrackDetailsCommand(playerid, trackIndex);
}

void StartEventFor(int playerid, int trackIndex, int level) {
    commands::StartEventCommand(playerid, trackIndex, level);
}

void LeaveEventByAdmin(int playerid) { commands::LeaveCommandOfAdmin(playerid); }

}  // namespace kerbo::dialogs
