// The checkpoint editor: lists, adds, moves, resizes and deletes the
// working track's checkpoints on its own working list and a one-checkpoint
// edit buffer; positions come from where the builder stands ("/r
// confirmpos").
#pragma once

#include <string>

#include "data/player_slot.h"

namespace kerbo::editor {

// Track menu line 4: a working list from the working track.
void OpenCheckpointEditor(int playerid, data::PlayerSlot& slot);
// Frees the working list and the edit buffer; the wait for a position
// ends with the buffer it belongs to.
void CloseCheckpointEditor(data::PlayerSlot& slot);
void FreeEditedCheckpoint(data::PlayerSlot& slot);

void ShowCheckpointList(int playerid, const data::PlayerSlot& slot);
void ShowCheckpointMenu(int playerid, const data::PlayerSlot& slot);
void ShowCheckpointValueInput(int playerid, const data::PlayerSlot& slot);

// Handlers; the caller has checked that the working list (and for the menu
// and the value input the edit buffer) exists.
void OnCheckpointList(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnCheckpointMenu(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnCheckpointValueInput(int playerid, data::PlayerSlot& slot, int response,
                            const std::string& inputtext);

// A position request is pending for an edit buffer that exists.
bool IsAwaitingPosition(const data::PlayerSlot& slot);
// "/r confirmpos" once the interpreter has checked event, build mode and
// the pending request: the builder's position goes into the edit buffer.
void TakeBuilderPosition(int playerid, data::PlayerSlot& slot);

}  // namespace kerbo::editor
