/*
 * Edits checkpoints in three layers held on the slot: the working track, a working list built from
 * it, and a buffer for one checkpoint. Picking or adding an entry fills the buffer; the value
 * prompt and a confirmed position change only that buffer. Saving in the menu writes the buffer
 * into the list, and saving in the list writes the list into the working track, so cancelling at
 * either step drops what was not yet passed on. editCheckpointIndex ties the buffer to its list
 * entry, and a pending position request ends whenever the buffer is freed.
 */
#include "editor/checkpoint_editor.h"

#include "editor/editor_ui.h"
#include "editor/track_menu.h"
#include "editor/typed_numbers.h"
#include "editor/working_list.h"
#include "host/natives.h"
#include "platform/number_text.h"

namespace kerbo::editor {
namespace {

using data::Checkpoint;
using data::CheckpointField;

// Must stay above zero, the rule the value prompt applies to typed sizes.
constexpr float kNewCheckpointSize = 8.0f;
constexpr int kListSaveLine = 1;
constexpr int kListAddLine = 2;
constexpr int kListFirstCheckpointLine = 3;

constexpr const char* kValueFormatMessage = "{00EEEE} [赛车] 您输入的数据格式不正确! 只能为浮点数.";

void ShowRaceCheckpoint(int playerid, const Checkpoint& c) {
    natives::SetPlayerRaceCheckpoint(playerid, 1, c.x, c.y, c.z, 0.0f, 0.0f, 0.0f, c.size);
}

const char* FieldName(CheckpointField field) {
    switch (field) {
        case CheckpointField::X:
            return "X";
        case CheckpointField::Y:
            return "Y";
        case CheckpointField::Z:
            return "Z";
        case CheckpointField::Size:
            return "大小";
    }
    return "X";
}

// Returns a reference so that one mapping serves both reading the value for display and writing a
// typed one.
float& FieldOf(Checkpoint& c, CheckpointField field) {
    switch (field) {
        case CheckpointField::Y:
            return c.y;
        case CheckpointField::Z:
            return c.z;
        case CheckpointField::Size:
            return c.size;
        case CheckpointField::X:
            break;
    }
    return c.x;
}

// Appends the entry before its position is known; "/r confirmpos" later fills the buffer, and
// saving in the menu replaces the entry. The previous checkpoint is marked first, because after
// the append the last element would be the new one at the origin. No dialog opens here, which
// leaves the builder free to move.
void AddCheckpoint(int playerid, data::PlayerSlot& slot) {
    auto& list = *slot.workingCheckpoints;
    if (!list.elements.empty()) {
        const Checkpoint& last = list.elements.back();
        ShowRaceCheckpoint(playerid, last);
        MoveBuilderOnly(playerid, last.x, last.y, last.z);
    }
    const Checkpoint fresh{0.0f, 0.0f, 0.0f, kNewCheckpointSize};
    slot.editCheckpointIndex = AppendEntry(list, fresh);
    slot.editedCheckpoint = fresh;
    slot.awaitingPosition = true;
    Tell(playerid,
         "{00EEEE} [赛车] 请您移动到合适的位置, 输入 /r confirmpos 确认坐标, "
         "上一个Checkpoint(如果有)已经标出.");
}

// The index must already be in range, as OnCheckpointList ensures. The buffer is a copy, so edits
// leave the list entry as it was until the menu saves them.
void PickCheckpoint(int playerid, data::PlayerSlot& slot, int index) {
    const Checkpoint& picked = slot.workingCheckpoints->elements[static_cast<std::size_t>(index)];
    slot.editCheckpointIndex = index;
    slot.editedCheckpoint = picked;
    slot.awaitingPosition = false;  // a wait belonged to the buffer just replaced
    const int interior = slot.workingTrack ? slot.workingTrack->Interior : 0;
    MoveBuilderTo(playerid, interior, picked.x, picked.y, picked.z);
    ShowRaceCheckpoint(playerid, *slot.editedCheckpoint);
    ShowCheckpointMenu(playerid, slot);
}

// Leaves the menu: the buffer goes, the shown checkpoint too.
void LeaveMenu(int playerid, data::PlayerSlot& slot) {
    FreeEditedCheckpoint(slot);
    natives::DisablePlayerRaceCheckpoint(playerid);
    ShowCheckpointList(playerid, slot);
}

}  // namespace

// Closing first discards a list, buffer or pending request left from an earlier visit.
void OpenCheckpointEditor(int playerid, data::PlayerSlot& slot) {
    CloseCheckpointEditor(slot);
    slot.workingCheckpoints =
        OpenWorkingList(slot.workingTrack->checkpointCount, slot.workingTrack->checkpoints);
    ShowCheckpointList(playerid, slot);
}

void FreeEditedCheckpoint(data::PlayerSlot& slot) {
    slot.editedCheckpoint.reset();
    slot.awaitingPosition = false;
}

void CloseCheckpointEditor(data::PlayerSlot& slot) {
    FreeEditedCheckpoint(slot);
    slot.workingCheckpoints.reset();
}

void ShowCheckpointList(int playerid, const data::PlayerSlot& slot) {
    const std::size_t count = slot.workingCheckpoints->elements.size();
    std::string info = "Checkpoint总数: {00EEEE}" + std::to_string(count) + "\n" +
                       "{FFFFFF}保存Checkpoint信息\n添加一个Checkpoint\n";
    for (std::size_t n = 1; n <= count; ++n)
        info += "{00EEEE}Checkpoint " + std::to_string(n) + "\n";
    ShowEditorDialog(playerid, host::CheckpointList, host::ListStyle, info);
}

// Values come from the buffer, not the list, so unsaved edits are shown. The order of the lines
// must match the case numbers in OnCheckpointMenu: the heading is 0, the four values are 1 to 4,
// then come position, delete and save.
void ShowCheckpointMenu(int playerid, const data::PlayerSlot& slot) {
    const Checkpoint& c = *slot.editedCheckpoint;
    const std::string info =
        "当前第 " + std::to_string(slot.editCheckpointIndex + 1) +
        " 个Checkpoint(双击下列项修改对应数值):\n" + "{FFFFFF}X: {00EEEE}" + Fixed6(c.x) + "\n" +
        "{FFFFFF}Y: {00EEEE}" + Fixed6(c.y) + "\n" + "{FFFFFF}Z: {00EEEE}" + Fixed6(c.z) + "\n" +
        "{FFFFFF}大小: {00EEEE}" + Fixed6(c.size) + "\n" +
        "{FFFFFF}编辑Checkpoint坐标(以您的游戏坐标为基准)\n删除Checkpoint\n保存Checkpoint";
    ShowEditorDialog(playerid, host::CheckpointMenu, host::ListStyle, info);
}

void ShowCheckpointValueInput(int playerid, const data::PlayerSlot& slot) {
    // A copy, since FieldOf needs a non-const checkpoint and the slot is const here.
    Checkpoint c = *slot.editedCheckpoint;
    const char* name = FieldName(slot.checkpointField);
    const std::string info = std::string("请输入新的 ") + name +
                             " 值:点击\"{00EEEE}取消{FFFFFF}\"放弃编辑.\n \n" + "当前的 " + name +
                             " 值为: {00EEEE}" + Fixed6(FieldOf(c, slot.checkpointField));
    ShowEditorDialog(playerid, host::CheckpointValueInput, host::InputStyle, info);
}

void OnCheckpointList(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    auto& list = *slot.workingCheckpoints;
    if (response == 0) {
        CloseCheckpointEditor(slot);
        ShowTrackMenu(playerid, slot);
        return;
    }
    const auto count = static_cast<int>(list.elements.size());
    if (listitem == kListSaveLine) {
        // The copy has to precede the close, which destroys the list that the reference points to.
        CopyBack(list, slot.workingTrack->checkpointCount, slot.workingTrack->checkpoints);
        CloseCheckpointEditor(slot);
        ShowTrackMenu(playerid, slot);
    } else if (listitem == kListAddLine) {
        AddCheckpoint(playerid, slot);
    } else if (listitem >= kListFirstCheckpointLine &&
               listitem - kListFirstCheckpointLine < count) {
        PickCheckpoint(playerid, slot, listitem - kListFirstCheckpointLine);
    } else {
        ShowCheckpointList(playerid, slot);
    }
}

void OnCheckpointMenu(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    if (response == 0) {
        LeaveMenu(playerid, slot);
        return;
    }
    switch (listitem) {
        case 1:
        case 2:
        case 3:
        case 4:
            slot.checkpointField = static_cast<CheckpointField>(listitem - 1);
            ShowCheckpointValueInput(playerid, slot);
            return;
        case 5:
            // No dialog follows; the menu comes back from TakeBuilderPosition once the position is
            // confirmed.
            slot.awaitingPosition = true;
            Tell(playerid, "{00EEEE} [赛车] 请您移动到合适的位置, 输入 /r confirmpos 确认坐标.");
            return;
        case 6:
            RemoveEntry(*slot.workingCheckpoints, slot.editCheckpointIndex);
            LeaveMenu(playerid, slot);
            return;
        case 7:
            ReplaceEntry(*slot.workingCheckpoints, slot.editCheckpointIndex,
                         *slot.editedCheckpoint);
            LeaveMenu(playerid, slot);
            return;
        default:
            ShowCheckpointMenu(playerid, slot);
    }
}

void OnCheckpointValueInput(int playerid, data::PlayerSlot& slot, int response,
                            const std::string& inputtext) {
    if (response == 0) {
        ShowCheckpointMenu(playerid, slot);
        return;
    }
    // The size test below is a negated comparison, so it refuses a NaN as well as zero and
    // negative numbers.
    const std::optional<float> value = TypedFloat(platform::RemoveSpaces(inputtext), true);
    // No racer can pass a checkpoint without a size, so its track could never be finished.
    if (!value || (slot.checkpointField == CheckpointField::Size && !(*value > 0.0f))) {
        Tell(playerid, kValueFormatMessage);
        ShowCheckpointValueInput(playerid, slot);
        return;
    }
    FieldOf(*slot.editedCheckpoint, slot.checkpointField) = *value;
    ShowRaceCheckpoint(playerid, *slot.editedCheckpoint);
    ShowCheckpointMenu(playerid, slot);
}

bool IsAwaitingPosition(const data::PlayerSlot& slot) {
    return slot.awaitingPosition && slot.editedCheckpoint && slot.workingCheckpoints;
}

void TakeBuilderPosition(int playerid, data::PlayerSlot& slot) {
    if (!IsAwaitingPosition(slot)) return;
    Checkpoint& edited = *slot.editedCheckpoint;
    // Overwrites the three coordinates in the buffer and leaves its size alone.
    natives::GetPlayerPos(playerid, edited.x, edited.y, edited.z);
    Tell(playerid, "{00EEEE} [赛车] 坐标已保存.");
    // Ends the request, so repeating the command does nothing until a new one is made.
    slot.awaitingPosition = false;
    ShowRaceCheckpoint(playerid, edited);
    ShowCheckpointMenu(playerid, slot);
}

}  // namespace kerbo::editor
