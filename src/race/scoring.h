// Score rules: the two career ratings, player levels, the level a finish
// time is worth, personal bests, the outcome of a finish, the top-ten list
// and the correction for running out of time. Scoring is pure: it reads a
// career, a track's levels and the settings it is given and says what a
// finish changes; the finish applies that.
#pragma once

#include <cstdint>
#include <string_view>

#include "data/career.h"
#include "data/settings.h"
#include "data/track.h"
#include "race/race_natives.h"

namespace kerbo::race {

// Average score per level finish (counted over the settings' levels),
// rounded toward minus infinity; the divisor is 1 while there is no finish.
// rating and rankRating are the design's own names of the two ratings, kept
// as it spells them beside the tree's PascalCase functions.
int rating(const data::Career& career, const data::Settings& settings);
// Average Rank score per record-setting finish, the same way.
int rankRating(const data::Career& career, const data::Settings& settings);
// The same under the module's settings.
int rating(const data::Career& career);
int rankRating(const data::Career& career);
// The player level of a rating under the settings' thresholds.
int PlayerLevelFor(int rating, const data::Settings& settings);
int PlayerLevelFor(int rating);
// The level with the smallest time limit the time beats; a time that beats
// none is worth the level with the largest limit; 0 without timed levels.
int LevelForTime(const data::Track& track, float time);

// Index of the career's first best-time entry for the track, or -1.
int FindEventInfoEntry(const data::Career& career, std::string_view trackName);
// The same for a player's slot (-1 for an id without one).
int FindEventInfoEntry(int playerid, std::string_view trackName);

// The place (0-based) a time takes in a top list, or -1 when it does not
// enter.
int TopListPlace(const data::Track& track, float time);

// A finish as scoring sees it.
struct FinishFacts {
    std::string_view trackName;
    // The levels the event kept and its level (-1: no time limit).
    const data::LevelInfo& levels;
    int level = -1;
    // The track the results go to; nullptr when it left the catalogue (no
    // record, no top list).
    const data::Track* track = nullptr;
    float time = 0.0f;  // seconds
};

// What a finish changes in a career, and what the finisher is told.
struct FinishOutcome {
    // The level whose score the finish earns (-1: none, untimed) and that
    // score, added to TotalScore and counted at that level.
    int scoredLevel = -1;
    std::int32_t levelScore = 0;
    // Strictly faster than the career's best for the track (or its first
    // finish there): the time becomes the best, and a scored finish adds its
    // score to RankedScore and counts at that level too.
    bool personalRecord = false;
    int bestTimeEntry = -1;  // the EventInfo entry replaced; -1: one is appended
    int topListPlace = -1;   // 0-based; -1: not entered (TopRanks counts an entry)
    // The ratings and player levels of the career with the outcome applied.
    int rating = 0;
    int playerLevel = 0;
    int rankRating = 0;
    int rankLevel = 0;
};

FinishOutcome ScoreFinish(const data::Career& career, const FinishFacts& finish,
                          const data::Settings& settings);
// The career with one more finish and the outcome's scores, counters, best
// time and top rank.
data::Career ApplyOutcome(data::Career career, const FinishOutcome& outcome,
                          std::string_view trackName, float time);

// The vehicle a top-list entry stores: the health 0.0 on foot or for a
// health that is no finite number.
struct FinishVehicle {
    std::int32_t model = 0;
    float health = 0.0f;
};
FinishVehicle FinishVehicleOf(const VehicleReading& reading);

// Puts `entry` at `place` of the track's top list, moving the places below
// it down by one (the last drops out).
void EnterTopList(data::Track& track, int place, const data::TopEntry& entry);

// The career after the score correction of running out of time.
data::Career ApplyFailedScoreFix(data::Career career, std::int32_t fix);

}  // namespace kerbo::race
