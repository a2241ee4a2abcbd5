#include "race/scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/player_slot.h"

namespace kerbo::race {

namespace {

// A list read before the level count grew (a config reload) is short: it
// grows, so that the finish still counts.
void CountAt(std::vector<std::int32_t>& counters, int level) {
    if (level < 0) return;
    const auto index = static_cast<std::size_t>(level);
    if (index >= counters.size()) counters.resize(index + 1, 0);
    data::AddSaturating(counters[index], 1);
}

int AverageRoundedDown(std::int32_t score, const std::vector<std::int32_t>& counters,
                       const data::Settings& settings) {
    const std::size_t n =
        std::min(counters.size(),
                 static_cast<std::size_t>(static_cast<std::uint32_t>(settings.trackLevelCount)));
    std::int64_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += counters[i];
    if (count == 0) count = 1;
    const float average =
        static_cast<float>(static_cast<double>(score) / static_cast<double>(count));
    const double floored = std::floor(static_cast<double>(average));
    return static_cast<int>(std::clamp<double>(floored, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

}  // namespace

int rating(const data::Career& career, const data::Settings& settings) {
    return AverageRoundedDown(career.TotalScore, career.TrackTotalRanks, settings);
}

int rankRating(const data::Career& career, const data::Settings& settings) {
    return AverageRoundedDown(career.RankedScore, career.TrackRankedRanks, settings);
}

int rating(const data::Career& career) { return rating(career, data::settings); }

int rankRating(const data::Career& career) { return rankRating(career, data::settings); }

int PlayerLevelFor(int r, const data::Settings& settings) {
    const std::vector<std::int32_t>& t = settings.playerLevelThresholds;
    if (t.empty() || r < t.front()) return 0;
    const auto first = std::lower_bound(t.begin(), t.end(), r);
    if (first == t.end()) return static_cast<int>(t.size());
    return static_cast<int>(first - t.begin()) + (*first == r ? 1 : 0);
}

int PlayerLevelFor(int r) { return PlayerLevelFor(r, data::settings); }

int LevelForTime(const data::Track& track, float time) {
    const std::vector<data::TimedLevel>& timed = track.levelInfo.timedLevels;
    if (timed.empty()) return 0;
    if (time >= timed.back().timeLimit) return timed.back().level;
    for (const data::TimedLevel& pair : timed) {
        if (pair.timeLimit > time) return pair.level;
    }
    return timed.back().level;  // a NaN time compares with nothing
}

int FindEventInfoEntry(const data::Career& career, std::string_view trackName) {
    for (std::size_t i = 0; i < career.EventInfo.size(); ++i) {
        if (career.EventInfo[i].track == trackName) return static_cast<int>(i);
    }
    return -1;
}

int FindEventInfoEntry(int playerid, std::string_view trackName) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    return slot ? FindEventInfoEntry(*slot, trackName) : -1;
}

int TopListPlace(const data::Track& track, float time) {
    const auto& list = track.topList;
    if (!(time < list.back().time)) return -1;
    // Upward from the second last: the new entry goes right below the first
    // place that is not slower.
    for (int place = data::kTopListSize - 2; place >= 0; --place) {
        if (list[static_cast<std::size_t>(place)].time <= time) return place + 1;
    }
    return 0;
}

FinishOutcome ScoreFinish(const data::Career& career, const FinishFacts& finish,
                          const data::Settings& settings) {
    FinishOutcome outcome;
    const std::vector<data::TrackLevel>& levels = finish.levels.levels;
    const bool timed = finish.level != -1;
    const bool scored = finish.level >= 0 && static_cast<std::size_t>(finish.level) < levels.size();
    if (scored) {
        outcome.scoredLevel = finish.level;
        outcome.levelScore = levels[static_cast<std::size_t>(finish.level)].score;
    }
    outcome.bestTimeEntry = FindEventInfoEntry(career, finish.trackName);
    const bool faster =
        finish.track != nullptr &&
        (outcome.bestTimeEntry == -1 ||
         career.EventInfo[static_cast<std::size_t>(outcome.bestTimeEntry)].bestTime > finish.time);
    // A timed finish at a level the event did not keep earns nothing, not
    // even its best time.
    outcome.personalRecord = faster && (scored || !timed);
    if (finish.track != nullptr) outcome.topListPlace = TopListPlace(*finish.track, finish.time);

    const data::Career after = ApplyOutcome(career, outcome, finish.trackName, finish.time);
    outcome.rating = rating(after, settings);
    outcome.playerLevel = PlayerLevelFor(outcome.rating, settings);
    outcome.rankRating = rankRating(after, settings);
    outcome.rankLevel = PlayerLevelFor(outcome.rankRating, settings);
    return outcome;
}

data::Career ApplyOutcome(data::Career career, const FinishOutcome& outcome,
                          std::string_view trackName, float time) {
    data::AddSaturating(career.FinishedCount, 1);
    if (outcome.scoredLevel >= 0) {
        data::AddSaturating(career.TotalScore, outcome.levelScore);
        CountAt(career.TrackTotalRanks, outcome.scoredLevel);
        if (outcome.personalRecord) {
            data::AddSaturating(career.RankedScore, outcome.levelScore);
            CountAt(career.TrackRankedRanks, outcome.scoredLevel);
        }
    }
    if (outcome.personalRecord) {
        const int entry = outcome.bestTimeEntry;
        if (entry >= 0 && static_cast<std::size_t>(entry) < career.EventInfo.size()) {
            career.EventInfo[static_cast<std::size_t>(entry)].bestTime = time;
        } else {
            career.EventInfo.push_back({std::string(trackName), time});
        }
    }
    if (outcome.topListPlace >= 0) data::AddSaturating(career.TopRanks, 1);
    return career;
}

FinishVehicle FinishVehicleOf(const VehicleReading& reading) {
    // On foot the server reports no health: store 0.0.
    const bool usable = reading.healthRead && std::isfinite(reading.health);
    return {reading.model, usable ? reading.health : 0.0f};
}

void EnterTopList(data::Track& track, int place, const data::TopEntry& entry) {
    if (place < 0 || place >= data::kTopListSize) return;
    auto& list = track.topList;
    std::move_backward(list.begin() + place, list.end() - 1, list.end());
    list[static_cast<std::size_t>(place)] = entry;
}

data::Career ApplyFailedScoreFix(data::Career career, std::int32_t fix) {
    data::AddSaturating(career.RankedScore, fix);
    data::AddSaturating(career.TotalScore, fix);
    return career;
}

}  // namespace kerbo::race
