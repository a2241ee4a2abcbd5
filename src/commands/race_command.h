// The "/r" command interpreter: the single entry for every race command a
// player types, clicks or chooses in a dialog, and for the internal leave
// commands. It checks who may run what, refuses with one chat message, and
// hands the rest to the event operations and the views.
#pragma once

namespace kerbo::commands {

// 0 when the text is not a "/r" command (the server tries its other
// handlers); 1 for every text whose first word is exactly "/r".
int RaceCommand(int playerid, const char* text);

// Dialog lines that stand for a catalogued track: "/r track NAME" and "/r
// start NAME LEVEL" with every check of the typed command, for the track
// the dialog resolved (a catalogue position; -1 for one that has left)
// instead of a name word, which cannot hold a space.
void TrackDetailsCommand(int playerid, int trackIndex);
void StartEventCommand(int playerid, int trackIndex, int level);

// The internal leave commands, with every check of a typed command: death
// and disconnect, and the admin panel's forced end. Only these reach the
// internal words; a player typing them gets the answer to an unknown word.
int LeaveCommandOfDeathOrDisconnect(int playerid);
int LeaveCommandOfAdmin(int playerid);

}  // namespace kerbo::commands
