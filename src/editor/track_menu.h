// The track menu of build mode and its simple edits of the working track:
// name, description, the top list's reset; the lines that open the
// checkpoint, object and level editors, and saving.
#pragma once

#include <string>

#include "data/player_slot.h"

namespace kerbo::editor {

void ShowTrackMenu(int playerid, const data::PlayerSlot& slot);

// Handlers; the caller has checked that the working track exists.
void OnTrackMenu(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnTrackRenameInput(int playerid, data::PlayerSlot& slot, int response,
                        const std::string& inputtext);
void OnTrackDescriptionInput(int playerid, data::PlayerSlot& slot, int response,
                             const std::string& inputtext);
void OnClearRankingsConfirm(int playerid, data::PlayerSlot& slot, int response);

}  // namespace kerbo::editor
