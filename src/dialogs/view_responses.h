// Responses to the help list and to the views of the commands layer: each
// chosen line runs the "/r" command it stands for. The event list and the
// track details resolve a line through what the slot says was shown on it.
#pragma once

namespace kerbo::dialogs {

// The command a help line stands for; headings and unknown lines show help.
const char* HelpLineCommand(int listitem);

void OnHelpMenuResponse(int playerid, int response, int listitem);
void OnCareerViewOwnResponse(int playerid, int response, int listitem);
void OnTrackViewResponse(int playerid, int response, int listitem);
void OnEventListResponse(int playerid, int response, int listitem);

}  // namespace kerbo::dialogs
