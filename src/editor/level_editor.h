// The level editor of the track menu: time limit and score of every level
// and the failure score correction, on a working copy of the working
// track's level block.
#pragma once

#include <cstddef>
#include <string>

#include "data/player_slot.h"

namespace kerbo::editor {

// The levels the dialogs show and edit: the settings' level count (never
// more than there are names), and never more than the list holds, so a
// settings reload during an edit cannot lead past the list's end.
std::size_t EditableLevelCount(const data::LevelInfo& levels);

// Track menu line 6, privilege checked: a working level block.
void OpenLevelEditor(int playerid, data::PlayerSlot& slot);

void ShowLevelInfoList(int playerid, const data::PlayerSlot& slot);
void ShowLevelEntryInput(int playerid, const data::PlayerSlot& slot);

// Handlers; the caller has checked that the working level block exists.
void OnLevelInfoList(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnLevelEntryInput(int playerid, data::PlayerSlot& slot, int response,
                       const std::string& inputtext);
void OnFailedScoreFixInput(int playerid, data::PlayerSlot& slot, int response,
                           const std::string& inputtext);

}  // namespace kerbo::editor
