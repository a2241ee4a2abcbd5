/*
 * Prompts a player for a new career description and stores the answer. The prompt quotes the text
 * now on the player's slot; a confirmed response overwrites it there, saves the profile from that
 * slot and then returns to the career view. Without a slot, both steps end silently.
 */
#include "dialogs/profile_description.h"

#include <algorithm>

#include "commands/player_text.h"
#include "data/player_slot.h"
#include "data/profile_file.h"
#include "dialogs/player_command.h"
#include "host/dialog_ids.h"
#include "host/natives.h"
#include "store/store.h"

namespace kerbo::dialogs {

std::string DescriptionFromInput(std::string_view typed) {
    std::string description(commands::CutAtCharacterBoundary(typed, kDescriptionMaxBytes));
    // Each line break becomes one blank, byte for byte, so the text stays within the limit it was
    // just cut to.
    std::replace(description.begin(), description.end(), '\r', ' ');
    std::replace(description.begin(), description.end(), '\n', ' ');
    if (description.empty()) return data::kNoneText;
    return description;
}

void ShowProfileDescriptionInput(int playerid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    const std::string text =
        "{FFFFFF}请输入新的个人描述 "
        "(不超过{00EEEE}30{FFFFFF}个字):\n点击\"{00EEEE}取消{FFFFFF}\"放弃编辑."
        "\n \n当前的个人描述为:\n{00EEEE}" +
        slot->Description;
    natives::ShowPlayerDialog(playerid, host::ProfileDescriptionInput, host::InputStyle,
                              text.c_str(), "确定", "取消");
}

void OnProfileDescriptionResponse(int playerid, int response, const char* inputtext) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    if (response != 0) {
        slot->Description = DescriptionFromInput(inputtext != nullptr ? inputtext : "");
        // A failure is logged.
        (void)store::SaveProfile(playerid, natives::PlayerName(playerid), *slot);
    }
    // Cancelling comes here too, with the slot unchanged.
    RunPlayerCommand(playerid, "/r view");
}

}  // namespace kerbo::dialogs
