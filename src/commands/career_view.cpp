/*
 * Builds the career text for one player as another sees it and shows it in a list dialog.
 * ShowCareerDialog passes both ids to BuildCareerText, which reads the subject's slot, derives two
 * ratings from it and appends the rows in display order. Nothing is kept between calls, so each
 * opening reads the slot afresh.
 */
#include "commands/career_view.h"

#include <cstddef>
#include <vector>

#include "data/player_slot.h"
#include "data/settings.h"
#include "host/dialog_ids.h"
#include "host/natives.h"
#include "platform/text_builder.h"
#include "race/scoring.h"

namespace kerbo::commands {
namespace {

// One level row: every level the settings name, on one line. A counter list
// sized under other settings shows 0 where it has no entry.
void AppendLevelCounters(platform::TextBuilder& text, const std::vector<std::int32_t>& counters) {
    const auto& names = data::settings.trackLevelNames;
    for (std::size_t i = 0; i < data::TrackLevelListSize(); ++i) {
        // With three levels and counters {4, 2}, the third level prints 0 instead of reading past
        // the vector.
        const std::int32_t count = i < counters.size() ? counters[i] : 0;
        text << "{FFFFFF}" << names[i] << ": {00EEEE}" << count << ' ';
    }
}

}  // namespace

std::string BuildCareerText(int viewerid, int subjectid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(subjectid);
    // A subject without a slot gives an empty text; the rating calls below dereference the slot,
    // so this check must come first.
    if (slot == nullptr) return {};
    const int rating = race::rating(*slot);
    const int rankRating = race::rankRating(*slot);
    char name[natives::kPlayerNameSize];
    natives::GetPlayerName(subjectid, name);

    // For a 100-byte description and 5 levels the builder is given 512 + 100 + 320 = 932.
    std::string career;
    {
        // The fixed lines are about 400 bytes, a level's counter about 30.
        platform::TextBuilder text(
            career, 512 + slot->Description.size() + 64 * data::TrackLevelListSize());
        text << "{00EEEE}" << name << " {FFFFFF}的个人生涯资料\n \n"
             << (viewerid == subjectid ? "个人描述: {00EE00}(双击此处修改)\n" : "个人描述: \n")
             << "{00EEEE}" << slot->Description << "\n \n";
        text << "{FFFFFF}等级: {00EEEE}" << race::PlayerLevelFor(rating)
             << "\t\t\t\t{FFFFFF}评定值: {00EEEE}" << rating << '\n';
        text << "{FFFFFF}Rank 等级: {00EEEE}" << race::PlayerLevelFor(rankRating)
             << "\t\t\t{FFFFFF}Rank 评定值: {00EEEE}" << rankRating << '\n';
        text << "{FFFFFF}参加比赛次数: {00EEEE}" << slot->PlayCount
             << "\t\t{FFFFFF}完成比赛次数: {00EEEE}" << slot->FinishedCount << '\n';
        text << "{FFFFFF}登上排行榜次数: {00EEEE}" << slot->TopRanks << "\n \n";
        text << "{FFFFFF}赛道等级完成次数: \n";
        AppendLevelCounters(text, slot->TrackTotalRanks);
        text << "\n \n{FFFFFF}赛道 Rank 等级完成次数: \n";
        AppendLevelCounters(text, slot->TrackRankedRanks);
    }
    return career;
}

void ShowCareerDialog(int viewerid, int subjectid) {
    const std::string text = BuildCareerText(viewerid, subjectid);
    // BuildCareerText makes the same comparison for its edit hint, so keep both in step: the hint
    // belongs to CareerViewOwn only.
    const int dialog = viewerid == subjectid ? host::CareerViewOwn : host::CareerViewOther;
    natives::ShowPlayerDialog(viewerid, dialog, host::ListStyle, text.c_str(), "执行", "关闭");
}

}  // namespace kerbo::commands
