// The "/r" command interpreter: the single entry for every race command a
// player types, clicks or chooses in a dialog, and for the internal leave
// commands. It checks who may run what, refuses with one chat message, and
// hands the rest to the event operations and the views.
#pragma once

namespace kerbo::commands {

// 0 when the text is not a "/r" command (the server tries its other
// handlers); 1 for every text whose first word is exactly "/r".
int RaceCommand(int playerid, const char* text);

}  // namespace kerbo::commands
