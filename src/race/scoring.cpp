/*
 * Turns a finish or a timeout into career numbers and keeps a track's top list in order. A career
 * holds two pairs, a score total and its finish counters per level; each pair gives an average,
 * and the average gives a player level. Total and counter must change together before a rating is
 * read, which is the order AwardScore keeps. InsertTopEntry takes its place from TopListPlace and
 * shifts the list. Of these functions only ApplyFailedScoreFix saves the profile; the others leave
 * their changes in memory.
 */
#include "race/scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "data/profile_file.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "host/natives.h"
#include "platform/format_text.h"
#include "store/store.h"

namespace kerbo::race {

namespace {

// A list read before the level count grew (a config reload) is short: it
// grows, so that the finish still counts.
void CountAt(std::vector<std::int32_t>& counters, int level) {
    // A negative level would become a huge index in the conversion below.
    if (level < 0) return;
    const auto index = static_cast<std::size_t>(level);
    if (index >= counters.size()) counters.resize(index + 1, 0);
    data::AddSaturating(counters[index], 1);
}

// Rounds down, not toward zero: a score of -7 over two finishes is -3.5 and gives -4. Counters at
// or above trackLevelCount are left out of the divisor, while the score they earned stays in the
// total.
int AverageRoundedDown(std::int32_t score, const std::vector<std::int32_t>& counters) {
    const std::size_t n = std::min(
        counters.size(),
        static_cast<std::size_t>(static_cast<std::uint32_t>(data::settings.trackLevelCount)));
    // Summed in 64 bits, since a few counters near the 32-bit limit would overflow an int.
    std::int64_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += counters[i];
    if (count == 0) count = 1;
    // The narrowing to float comes before the floor and affects the result: 99999999 / 100000000
    // becomes 1.0 and gives 1, not 0.
    const float average =
        static_cast<float>(static_cast<double>(score) / static_cast<double>(count));
    const double floored = std::floor(static_cast<double>(average));
    // A score of 2147483647 over one finish becomes 2147483648 as a float, which an int cannot
    // hold; the clamp brings it back into range before the cast.
    return static_cast<int>(std::clamp<double>(floored, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

}  // namespace

int rating(const data::PlayerSlot& slot) {
    return AverageRoundedDown(slot.TotalScore, slot.TrackTotalRanks);
}

int rankRating(const data::PlayerSlot& slot) {
    return AverageRoundedDown(slot.RankedScore, slot.TrackRankedRanks);
}

int rating(int playerid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    return slot ? rating(*slot) : 0;
}

int rankRating(int playerid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    return slot ? rankRating(*slot) : 0;
}

// Counts the thresholds reached, which must be in ascending order for the binary search. With 10,
// 20, 30 a rating of 9 gives 0, 15 gives 1, 20 gives 2 because an exact match counts, and 35 gives
// 3.
int PlayerLevelFor(int r) {
    const std::vector<std::int32_t>& t = data::settings.playerLevelThresholds;
    if (t.empty() || r < t.front()) return 0;
    const auto first = std::lower_bound(t.begin(), t.end(), r);
    if (first == t.end()) return static_cast<int>(t.size());
    return static_cast<int>(first - t.begin()) + (*first == r ? 1 : 0);
}

// Relies on timedLevels ascending by limit. With limits 60 and 90, a time of 59.9 earns the first
// level; exactly 60 earns the second, as a limit must be beaten, not met.
int LevelForTime(const data::Track& track, float time) {
    const std::vector<data::TimedLevel>& timed = track.levelInfo.timedLevels;
    if (timed.empty()) return 0;
    if (time >= timed.back().timeLimit) return timed.back().level;
    for (const data::TimedLevel& pair : timed) {
        if (pair.timeLimit > time) return pair.level;
    }
    return timed.back().level;  // a NaN time compares with nothing
}

// Both a missing slot and a missing entry give -1, which RecordPersonalBest takes as a request to
// append.
int FindEventInfoEntry(int playerid, std::string_view trackName) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (!slot) return -1;
    for (std::size_t i = 0; i < slot->EventInfo.size(); ++i) {
        if (slot->EventInfo[i].track == trackName) return static_cast<int>(i);
    }
    return -1;
}

void AwardScore(int playerid, Event& event, bool personalRecord, int entryIndex, float time) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    const std::vector<data::TrackLevel>& levels = event.levelInfo.levels;
    // This return also skips the personal best, so a finish whose level is not in the list changes
    // nothing here.
    if (!slot || event.level < 0 || static_cast<std::size_t>(event.level) >= levels.size()) {
        return;
    }
    const int level = event.level;
    const std::int32_t score = levels[static_cast<std::size_t>(level)].score;

    data::AddSaturating(slot->TotalScore, score);
    CountAt(slot->TrackTotalRanks, level);
    // Read after both additions: a total of 100 from one finish plus a score of 50 shows 75.
    const int r = rating(*slot);
    natives::SendClientMessage(
        playerid,
        FormatText("{00EEEE} [赛车] 比赛结束, 挑战成功! 您获得分数:%d, 当前评定值: %d, 等级: %d",
                   score, r, PlayerLevelFor(r))
            .c_str());
    if (!personalRecord) return;

    data::AddSaturating(slot->RankedScore, score);
    CountAt(slot->TrackRankedRanks, level);
    const int rr = rankRating(*slot);
    natives::SendClientMessage(
        playerid,
        FormatText("{00EEEE} [赛车] 恭喜您打破了您原有的记录, 您获得 Rank 分数:%d, 当前 Rank "
                   "评定值:%d, Rank 等级: %d",
                   score, rr, PlayerLevelFor(rr))
            .c_str());
    RecordPersonalBest(playerid, entryIndex, event.trackName, time);
}

// Stores the time without comparing it; the caller has already decided that it is a record.
void RecordPersonalBest(int playerid, int entryIndex, std::string_view trackName, float time) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (!slot) return;
    if (entryIndex >= 0 && static_cast<std::size_t>(entryIndex) < slot->EventInfo.size()) {
        slot->EventInfo[static_cast<std::size_t>(entryIndex)].bestTime = time;
    } else {
        slot->EventInfo.push_back({std::string(trackName), time});
    }
}

// The list must be sorted fastest first. Ties go below the earlier entry: in 50, 60, 60, 70 a new
// 60 takes index 3.
int TopListPlace(const data::Track& track, float time) {
    const auto& list = track.topList;
    // Written as a negation so that a NaN time is turned away too.
    if (!(time < list.back().time)) return -1;
    // Upward from the second last: the new entry goes right below the first
    // place that is not slower.
    for (int place = data::kTopListSize - 2; place >= 0; --place) {
        if (list[static_cast<std::size_t>(place)].time <= time) return place + 1;
    }
    return 0;
}

bool InsertTopEntry(Event& event, int playerid, const std::string& name, float time) {
    data::Track* track = EventTrack(event);
    if (!track) return false;
    const int place = TopListPlace(*track, time);
    if (place < 0) return false;

    if (data::PlayerSlot* slot = data::SlotOfPlayer(playerid))
        data::AddSaturating(slot->TopRanks, 1);
    natives::SendClientMessageToAll(
        FormatText("{00EEEE} [赛车] 恭喜 %s 登上了 %s 排行榜, 在排行榜上的位置: No.%d",
                   name.c_str(), track->name.c_str(), place + 1)
            .c_str());

    auto& list = track->topList;
    // Stops one short of the end, so the last entry is overwritten. Moving from the back keeps the
    // overlapping entries intact; for the last place the range is empty.
    std::move_backward(list.begin() + place, list.end() - 1, list.end());
    data::TopEntry& entry = list[static_cast<std::size_t>(place)];
    entry.time = time;
    entry.name = name;
    entry.level = event.level;
    const FinishVehicle vehicle = VehicleAtFinish(playerid);
    entry.vehicleModel = vehicle.model;
    entry.vehicleHealth = vehicle.health;
    return true;
}

FinishVehicle VehicleAtFinish(int playerid) {
    const int vehicle = natives::GetPlayerVehicleID(playerid);
    FinishVehicle finish{natives::GetVehicleModel(vehicle), 0.0f};
    // On foot the server reports no health: store 0.0.
    if (natives::GetVehicleHealth(vehicle, finish.health) == 0 || !std::isfinite(finish.health)) {
        finish.health = 0.0f;
    }
    return finish;
}

void ApplyFailedScoreFix(int playerid, std::int32_t fix) {
    natives::SendClientMessage(
        playerid,
        FormatText("{00EEEE} [赛车] 比赛结束, 挑战失败! 系统对您进行分数修正:%d.", fix).c_str());
    if (data::PlayerSlot* slot = data::SlotOfPlayer(playerid)) {
        // No finish is counted, so the fix shifts the average directly: 200 over two finishes with
        // a fix of -20 falls from 100 to 90.
        data::AddSaturating(slot->RankedScore, fix);
        data::AddSaturating(slot->TotalScore, fix);
        // A failure is logged; the race goes on.
        (void)store::SaveProfile(playerid, natives::PlayerName(playerid), *slot);
    }
}

}  // namespace kerbo::race
