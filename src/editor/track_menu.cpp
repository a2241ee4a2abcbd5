/*
 * Shows the track menu and carries out the chosen line, either by opening another editor or by
 * asking for a value and storing it in the working track. The handlers for name, description and
 * rankings end by showing the menu again, so the player returns to it after each edit. Their
 * changes stay in the slot's working track until the save line calls SaveWorkingTrack.
 */
#include "editor/track_menu.h"

#include "commands/player_text.h"
#include "editor/build_mode.h"
#include "editor/checkpoint_editor.h"
#include "editor/editor_ui.h"
#include "editor/level_editor.h"
#include "editor/object_editor.h"
#include "editor/track_names.h"
#include "editor/track_save.h"
#include "host/natives.h"
#include "platform/number_text.h"

namespace kerbo::editor {
namespace {

// Counted in bytes, not characters: 80 bytes hold 40 two-byte characters, the length the prompt
// suggests.
constexpr std::size_t kDescriptionBytes = 80;

void ShowRenameInput(int playerid, const data::PlayerSlot& slot) {
    ShowEditorDialog(playerid, host::TrackRenameInput, host::InputStyle,
                     "{FFFFFF}请输入新的赛道名:\n点击\"{00EEEE}取消{FFFFFF}\"放弃编辑.\n \n"
                     "当前的赛道名为: {00EEEE}" +
                         slot.workingTrack->name);
}

void ShowDescriptionInput(int playerid, const data::PlayerSlot& slot) {
    ShowEditorDialog(playerid, host::TrackDescriptionInput, host::InputStyle,
                     "{FFFFFF}请输入新的赛道描述(40字左右):\n点击\"{00EEEE}取消{FFFFFF}\"放弃编辑."
                     "\n \n当前的赛道描述为:\n{00EEEE}" +
                         slot.workingTrack->Description);
}

void OpenLevels(int playerid, data::PlayerSlot& slot) {
    // The privilege is read at each opening, not kept from an earlier one. A player with 0 gets
    // the message and the menu again, and no level block is opened.
    if (natives::GetPVarInt(playerid, "Kerbo_PlayerPrivilege") == 0) {
        Tell(playerid, "{00EEEE} [赛车] 您没有编辑赛道等级信息的权限.");
        ShowTrackMenu(playerid, slot);
        return;
    }
    OpenLevelEditor(playerid, slot);
}

}  // namespace

void ShowTrackMenu(int playerid, const data::PlayerSlot& slot) {
    const data::Track& track = *slot.workingTrack;
    const std::string info =
        "正在编辑: {00EEEE}" + track.name + "\n" + "{FFFFFF}当前赛道所属Interior: {00EEEE}" +
        std::to_string(track.Interior) + "\n" +
        "{FFFFFF}编辑赛道名\n编辑赛道描述\n编辑赛道Checkpoint\n编辑赛道Object\n编辑赛道等级信息"
        "\n清空赛道排行榜信息\n{00EE00}保存赛道";
    ShowEditorDialog(playerid, host::TrackMenu, host::ListStyle, info);
}

void OnTrackMenu(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    if (response == 0) {
        ResetEditor(playerid);
        ShowBuildStart(playerid);
        return;
    }
    switch (listitem) {
        case 2:
            ShowRenameInput(playerid, slot);
            return;
        case 3:
            ShowDescriptionInput(playerid, slot);
            return;
        case 4:
            OpenCheckpointEditor(playerid, slot);
            return;
        case 5:
            OpenObjectEditor(playerid, slot);
            return;
        case 6:
            OpenLevels(playerid, slot);
            return;
        case 7:
            // A question, so "是" / "否" rather than the editor's buttons.
            natives::ShowPlayerDialog(playerid, host::ClearRankingsConfirm, host::MessageBoxStyle,
                                      "您确定要清空赛道排行榜信息吗?\n \n{00EEEE}注: "
                                      "在您执行\"保存赛道\"命令后生效.",
                                      "是", "否");
            return;
        case 8:
            SaveWorkingTrack(playerid, slot);
            return;
        default:
            ShowTrackMenu(playerid, slot);
    }
}

void OnTrackRenameInput(int playerid, data::PlayerSlot& slot, int response,
                        const std::string& inputtext) {
    if (response == 0) {
        ShowTrackMenu(playerid, slot);
        return;
    }
    // Spaces are removed first, so the checks below see exactly the text that is stored. The
    // name's form is checked before IsTrackNameTaken, which has to list the track directory.
    const std::string name = platform::RemoveSpaces(inputtext);
    if (!IsAcceptableTrackName(name)) {
        Tell(playerid, "{00EEEE} [赛车] 您输入的赛道名不合法! 请遵守文件名命名约束.");
        ShowRenameInput(playerid, slot);
        return;
    }
    // Two tracks of one name would share one file.
    if (IsTrackNameTaken(name, EditedTrackOwnName(slot))) {
        Tell(playerid, "{00EEEE} [赛车] 您指定的赛道已存在!");
        ShowRenameInput(playerid, slot);
        return;
    }
    slot.workingTrack->name = name;
    ShowTrackMenu(playerid, slot);
}

void OnTrackDescriptionInput(int playerid, data::PlayerSlot& slot, int response,
                             const std::string& inputtext) {
    if (response == 1) {
        // A cut never splits a two-byte character.
        const std::string description(
            commands::CutAtCharacterBoundary(inputtext, kDescriptionBytes));
        // An empty description is stored as kNoneText, so the field is not left blank. Cancelling
        // skips this and keeps the old text.
        slot.workingTrack->Description = description.empty() ? data::kNoneText : description;
    }
    ShowTrackMenu(playerid, slot);
}

void OnClearRankingsConfirm(int playerid, data::PlayerSlot& slot, int response) {
    if (response == 1) {
        // Every entry is overwritten with the empty one, so the array keeps its fixed size. The
        // flag beside it records that the list was emptied on purpose during this edit.
        slot.workingTrack->topList.fill(data::EmptyTopEntry());
        slot.topListCleared = true;
        Tell(playerid, "{00EEEE} [赛车] 成功清空赛道排行榜记录, 执行\"保存赛道\"命令后生效.");
    }
    ShowTrackMenu(playerid, slot);
}

}  // namespace kerbo::editor
