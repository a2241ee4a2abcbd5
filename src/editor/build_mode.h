// Build mode: a game master's track editor session, from "/r build" to the
// save or the slot reset, and the routing of its dialog responses.
#pragma once

namespace kerbo::editor {

// "/r build" after the interpreter's checks.
void EnterBuildMode(int playerid);
// Whether the editor waits for "/r confirmpos", and taking the position.
bool IsAwaitingPosition(int playerid);
void ConfirmPosition(int playerid);
// Ends the player's edit: frees every working copy, ends every wait and
// removes the previews. Build mode itself is left to the callers.
void ResetEditor(int playerid);

// The create-or-edit choice.
void ShowBuildStart(int playerid);

// A response to one of the editor dialogs (0x1800..0x1811) from a player in
// build mode; the router has checked the identifier and build mode. A
// response whose working copy or edit buffer is gone is dropped.
void OnEditorDialogResponse(int playerid, int dialogid, int response, int listitem,
                            const char* inputtext);

}  // namespace kerbo::editor
