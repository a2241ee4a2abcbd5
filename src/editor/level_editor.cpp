/*
 * Runs a chain of dialogs that edits a level block in slot.workingLevels, apart from the working
 * track. Opening copies the track's block there; the list leads to an input for one level or for
 * FailedScoreFix, and each input returns to the list or, after malformed text, asks again. The
 * chosen level travels between dialogs in slot.levelIndex. Saving copies the block into the
 * working track, cancelling the list drops it, and both then return to the track menu.
 */
#include "editor/level_editor.h"

#include <algorithm>
#include <vector>

#include "data/ini_lists.h"
#include "data/settings.h"
#include "editor/editor_ui.h"
#include "editor/track_menu.h"
#include "editor/typed_numbers.h"
#include "platform/number_text.h"

namespace kerbo::editor {
namespace {

// These must match the order in which ShowLevelInfoList writes its lines: two fixed lines come
// first, so item 4 is level 2.
constexpr int kListSaveLine = 0;
constexpr int kListFailedScoreFixLine = 1;
constexpr int kListFirstLevelLine = 2;

// Indexes the name list and the level list without a check, so `level` must be below
// EditableLevelCount.
std::string LevelLine(const data::PlayerSlot& slot, std::size_t level) {
    const data::TrackLevel& entry = slot.workingLevels->levels[level];
    return "{00EEEE}" + data::settings.trackLevelNames[level] +
           "{FFFFFF}: 时限:" + data::FormatFixed(entry.timeLimit, 3) +
           "s, 得分:" + std::to_string(entry.score);
}

void ShowFailedScoreFixInput(int playerid, const data::PlayerSlot& slot) {
    ShowEditorDialog(playerid, host::FailedScoreFixInput, host::InputStyle,
                     "{FFFFFF}请输入新未完成分数修正:\n点击\"{00EEEE}取消{FFFFFF}\"放弃编辑.\n \n"
                     "当前的未完成分数修正为: {00EEEE}" +
                         std::to_string(slot.workingLevels->FailedScoreFix));
}

bool IsEditableLevel(const data::PlayerSlot& slot, std::int32_t level) {
    return level >= 0 && static_cast<std::size_t>(level) < EditableLevelCount(*slot.workingLevels);
}

}  // namespace

// The smaller size bounds both lists: 7 configured levels with 5 in the block give 5, and 3 with 5
// give 3, the last two staying in the block unshown.
std::size_t EditableLevelCount(const data::LevelInfo& levels) {
    return std::min(data::TrackLevelListSize(), levels.levels.size());
}

void OpenLevelEditor(int playerid, data::PlayerSlot& slot) {
    // Must be set before the list is shown, which dereferences workingLevels.
    slot.workingLevels = slot.workingTrack->levelInfo;
    ShowLevelInfoList(playerid, slot);
}

void ShowLevelInfoList(int playerid, const data::PlayerSlot& slot) {
    std::string info = "{FFFFFF}保存赛道等级信息\n编辑未完成分数修正\n";
    const std::size_t count = EditableLevelCount(*slot.workingLevels);
    for (std::size_t level = 0; level < count; ++level) info += LevelLine(slot, level) + "\n";
    ShowEditorDialog(playerid, host::LevelInfoList, host::ListStyle, info);
}

void ShowLevelEntryInput(int playerid, const data::PlayerSlot& slot) {
    const std::string info =
        "{FFFFFF}请输入新的等级信息(40字左右):\n点击\"{00EEEE}取消{FFFFFF}\"放弃编辑.\n \n"
        "当前的等级信息为:\n{00EEEE}" +
        LevelLine(slot, static_cast<std::size_t>(slot.levelIndex)) + "\n \n" +
        "{FFFFFF}输入格式为: 时限(精确到小数点后3位,不带s),得分\n例如: {00EEEE}300.000,50";
    ShowEditorDialog(playerid, host::LevelEntryInput, host::InputStyle, info);
}

// The lower bound is tested before the subtraction, so an item near the smallest int cannot
// overflow it.
void OnLevelInfoList(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    if (response == 0) {
        slot.workingLevels.reset();
        ShowTrackMenu(playerid, slot);
        return;
    }
    if (listitem == kListSaveLine) {
        // Copied before the reset frees the block; only the working track changes here, not its
        // file.
        slot.workingTrack->levelInfo = *slot.workingLevels;
        slot.workingLevels.reset();
        ShowTrackMenu(playerid, slot);
    } else if (listitem == kListFailedScoreFixLine) {
        ShowFailedScoreFixInput(playerid, slot);
    } else if (listitem >= kListFirstLevelLine &&  // a forged item may be any int
               IsEditableLevel(slot, listitem - kListFirstLevelLine)) {
        slot.levelIndex = listitem - kListFirstLevelLine;
        ShowLevelEntryInput(playerid, slot);
    } else {
        ShowLevelInfoList(playerid, slot);
    }
}

void OnLevelEntryInput(int playerid, data::PlayerSlot& slot, int response,
                       const std::string& inputtext) {
    // The level count may have shrunk since the input was shown.
    if (response == 0 || !IsEditableLevel(slot, slot.levelIndex)) {
        ShowLevelInfoList(playerid, slot);
        return;
    }
    // "300.000,50" gives a limit of 300 and a score of 50. Fewer than two parts leave both values
    // empty, parts after the second are ignored, and neither value may be negative.
    const std::vector<std::string> parts = data::SplitList(inputtext, ',');
    const std::optional<float> timeLimit =
        parts.size() >= 2 ? TypedFloat(parts[0], false) : std::nullopt;
    const std::optional<std::int32_t> score =
        parts.size() >= 2 ? TypedInt(parts[1], false) : std::nullopt;
    // Both values are checked before the entry is touched, so one bad part leaves the level as it
    // was.
    if (!timeLimit || !score) {
        Tell(playerid, "{00EEEE} [赛车] 您输入的等级信息格式不正确! 请遵守格式约束.");
        ShowLevelEntryInput(playerid, slot);
        return;
    }
    data::TrackLevel& entry = slot.workingLevels->levels[static_cast<std::size_t>(slot.levelIndex)];
    entry.timeLimit = *timeLimit;
    entry.score = *score;
    ShowLevelInfoList(playerid, slot);
}

void OnFailedScoreFixInput(int playerid, data::PlayerSlot& slot, int response,
                           const std::string& inputtext) {
    if (response == 0) {
        ShowLevelInfoList(playerid, slot);
        return;
    }
    // Unlike a level's score, this number may be negative.
    const std::optional<std::int32_t> fix = TypedInt(platform::RemoveSpaces(inputtext), true);
    if (!fix) {
        Tell(playerid, "{00EEEE} [赛车] 您输入的未完成分数修正格式不正确! 只能为整数.");
        ShowFailedScoreFixInput(playerid, slot);
        return;
    }
    slot.workingLevels->FailedScoreFix = *fix;
    ShowLevelInfoList(playerid, slot);
}

}  // namespace kerbo::editor
