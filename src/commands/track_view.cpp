/*
 * Builds a track's details as the text of a list dialog and shows it. BuildTrackViewText puts the
 * lines together in a fixed order and collects the level of each timed line. ShowTrackViewDialog
 * then stores those levels and the track's name on the viewer's slot, where the answer to a chosen
 * line can find them.
 */
#include "commands/track_view.h"

#include <cstddef>

#include "commands/level_name.h"
#include "data/ini_lists.h"
#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "host/dialog_ids.h"
#include "host/natives.h"
#include "race/scoring.h"

namespace kerbo::commands {
namespace {

// A level outside the track's own list scores 0 instead of reading past its end.
std::int32_t LevelScore(const data::Track& track, std::int32_t level) {
    const auto& levels = track.levelInfo.levels;
    return level >= 0 && static_cast<std::size_t>(level) < levels.size()
               ? levels[static_cast<std::size_t>(level)].score
               : 0;
}

void AppendLevels(const data::Track& track, TrackViewText& view) {
    view.text += "{00EEEE}  不限时 {FFFFFF}(未完成不进行分数修正), 完成得分: {00EEEE}0\n";
    for (const data::TimedLevel& timed : track.levelInfo.timedLevels) {
        view.text += "{00EEEE}  " + LevelName(timed.level) + " {FFFFFF}- 时限: {00EEEE}" +
                     data::FormatFixed(timed.timeLimit, 3) + "s{FFFFFF}, 完成得分: {00EEEE}" +
                     std::to_string(LevelScore(track, timed.level)) + "\n";
        // Pushed once per line and in the same order, so that levels[k] belongs to list line
        // kFirstTimedLevelLine + k.
        view.levels.push_back(timed.level);
    }
}

// The rating column comes from the time, not from the stored level.
std::string TopPlace(const data::Track& track, int place, const data::TopEntry& entry) {
    std::string line = "{00EEEE}" + std::to_string(place) + ".{FFFFFF}";
    // The name "NULL" marks a place nobody holds; its other fields are not shown.
    if (entry.name == "NULL") return line + "无\n";
    line += entry.name + ", 用时: " + data::FormatFixed(entry.time, 3) +
            "s, 用车: " + std::to_string(entry.vehicleModel) +
            " (hp:" + data::FormatFixed(entry.vehicleHealth, 2) + "), 评价: {00EEEE}";
    // A run without time limit has no level to derive from its time, so -1 is tested first.
    line += entry.level == -1 ? std::string("不限时")
                              : LevelName(race::LevelForTime(track, entry.time));
    return line + "\n";
}

// Shows "无" when the viewer has no entry for this track or no slot.
std::string BestTime(int viewerid, const data::Track& track) {
    const int entry = race::FindEventInfoEntry(viewerid, track.name);
    const data::PlayerSlot* slot = data::SlotOfPlayer(viewerid);
    if (entry < 0 || slot == nullptr) return "{00EEEE} 无";
    return "{00EEEE} " +
           data::FormatFixed(slot->EventInfo[static_cast<std::size_t>(entry)].bestTime, 3) + "s";
}

}  // namespace

TrackViewText BuildTrackViewText(int viewerid, const data::Track& track) {
    TrackViewText view;
    // The lines up to the levels must agree with kUntimedLevelLine. Counted from 0 they are title,
    // blank, designer, description heading, description, play count, blank, level heading and hint
    // (0 to 8), so the untimed level falls on 9. This holds while the designer and description
    // contain no line break.
    view.text = "{FFFFFF}赛道 {00EEEE}" + track.name + " {FFFFFF}的资料\n \n";
    view.text += "{FFFFFF}赛道设计者: {00EEEE}" + track.Designer + "\n";
    view.text += "{FFFFFF}赛道描述: \n{00EEEE}" + track.Description + "\n";
    view.text += "{FFFFFF}比赛次数: {00EEEE}" + std::to_string(track.PlayCount) + "\n \n";
    view.text += "{FFFFFF}赛道等级信息: (未完成分数修正: {00EEEE}" +
                 std::to_string(track.levelInfo.FailedScoreFix) + "{FFFFFF})\n";
    view.text += "{00EE00}双击下列等级发起对应等级比赛!\n";
    AppendLevels(track, view);
    view.text += " \n{FFFFFF}Top 10:\n";
    for (int place = 0; place < data::kTopListSize; ++place) {
        view.text += TopPlace(track, place + 1, track.topList[static_cast<std::size_t>(place)]);
    }
    view.text += " \n{FFFFFF}我的最佳成绩: " + BestTime(viewerid, track);
    return view;
}

void ShowTrackViewDialog(int viewerid, int trackIndex) {
    data::PlayerSlot* slot = data::SlotOfPlayer(viewerid);
    const data::Track* track = data::TrackAt(trackIndex);
    // Nothing on the slot changes unless both exist.
    if (slot == nullptr || track == nullptr) return;
    TrackViewText view = BuildTrackViewText(viewerid, *track);
    slot->viewedTrack = track->name;
    // Only the levels are moved out; view.text is still needed for the dialog below.
    slot->shownLevels = std::move(view.levels);
    natives::ShowPlayerDialog(viewerid, host::TrackView, host::ListStyle, view.text.c_str(), "执行",
                              "关闭");
}

}  // namespace kerbo::commands
