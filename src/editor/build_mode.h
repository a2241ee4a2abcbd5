// Build mode: a game master's track editor session.
#pragma once

namespace kerbo::editor {

// "/r build" after the interpreter's checks.
void EnterBuildMode(int playerid);
// Whether the editor waits for "/r confirmpos", and taking the position.
bool IsAwaitingPosition(int playerid);
void ConfirmPosition(int playerid);
// The editor's step of a connect or disconnect reset: frees the working
// copies and ends every wait.
void ResetEditor(int playerid);

// A response to one of the editor dialogs (0x1800..0x1811) from a player in
// build mode; the router has checked the identifier and build mode.
void OnEditorDialogResponse(int playerid, int dialogid, int response, int listitem,
                            const char* inputtext);

}  // namespace kerbo::editor
