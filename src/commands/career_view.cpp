#include "commands/career_view.h"

#include <cstddef>
#include <vector>

#include "data/player_slot.h"
#include "data/settings.h"
#include "host/dialog_ids.h"
#include "host/natives.h"
#include "race/scoring.h"

namespace kerbo::commands {
namespace {

// One level row: every level the settings name, on one line. A counter list
// sized under other settings shows 0 where it has no entry.
std::string LevelCounters(const std::vector<std::int32_t>& counters) {
    std::string row;
    const auto& names = data::settings.trackLevelNames;
    for (std::size_t i = 0; i < data::TrackLevelListSize(); ++i) {
        const std::int32_t count = i < counters.size() ? counters[i] : 0;
        row += "{FFFFFF}" + names[i] + ": {00EEEE}" + std::to_string(count) + " ";
    }
    return row;
}

}  // namespace

std::string BuildCareerText(int viewerid, int subjectid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(subjectid);
    if (slot == nullptr) return {};
    const int rating = race::rating(*slot);
    const int rankRating = race::rankRating(*slot);

    std::string text = "{00EEEE}" + natives::PlayerName(subjectid) + " {FFFFFF}的个人生涯资料\n \n";
    text += viewerid == subjectid ? "个人描述: {00EE00}(双击此处修改)\n" : "个人描述: \n";
    text += "{00EEEE}" + slot->Description + "\n \n";
    text += "{FFFFFF}等级: {00EEEE}" + std::to_string(race::PlayerLevelFor(rating)) +
            "\t\t\t\t{FFFFFF}评定值: {00EEEE}" + std::to_string(rating) + "\n";
    text += "{FFFFFF}Rank 等级: {00EEEE}" + std::to_string(race::PlayerLevelFor(rankRating)) +
            "\t\t\t{FFFFFF}Rank 评定值: {00EEEE}" + std::to_string(rankRating) + "\n";
    text += "{FFFFFF}参加比赛次数: {00EEEE}" + std::to_string(slot->PlayCount) +
            "\t\t{FFFFFF}完成比赛次数: {00EEEE}" + std::to_string(slot->FinishedCount) + "\n";
    text += "{FFFFFF}登上排行榜次数: {00EEEE}" + std::to_string(slot->TopRanks) + "\n \n";
    text += "{FFFFFF}赛道等级完成次数: \n" + LevelCounters(slot->TrackTotalRanks);
    text += "\n \n{FFFFFF}赛道 Rank 等级完成次数: \n" + LevelCounters(slot->TrackRankedRanks);
    return text;
}

void ShowCareerDialog(int viewerid, int subjectid) {
    const std::string text = BuildCareerText(viewerid, subjectid);
    const int dialog = viewerid == subjectid ? host::CareerViewOwn : host::CareerViewOther;
    natives::ShowPlayerDialog(viewerid, dialog, host::ListStyle, text.c_str(), "执行", "关闭");
}

}  // namespace kerbo::commands
