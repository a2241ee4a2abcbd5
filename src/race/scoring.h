// Score rules: the two career ratings, player levels, the level a finish
// time is worth, personal bests, the score of a finish, the top-ten list and
// the correction for running out of time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/player_slot.h"
#include "data/track.h"
#include "race/event.h"

namespace kerbo::race {

// Average score per level finish, rounded toward minus infinity; the divisor
// is 1 while there is no finish.
int rating(const data::PlayerSlot& slot);
int rating(int playerid);
// Average Rank score per record-setting finish, the same way.
int rankRating(const data::PlayerSlot& slot);
int rankRating(int playerid);
// The player level of a rating under the settings' thresholds.
int PlayerLevelFor(int rating);
// The level with the smallest time limit the time beats; a time that beats
// none is worth the level with the largest limit; 0 without timed levels.
int LevelForTime(const data::Track& track, float time);

// Index of the player's first best-time entry for the track, or -1.
int FindEventInfoEntry(int playerid, std::string_view trackName);
// The level score of a timed finish (of the levels the event kept), and the
// Rank score on a personal record. The caller saves the profile.
void AwardScore(int playerid, Event& event, bool personalRecord, int entryIndex, float time);
// Sets entry `entryIndex`, or appends one for the track when it is -1.
void RecordPersonalBest(int playerid, int entryIndex, std::string_view trackName, float time);
// Enters the time into the track's top ten when it beats place 10 (equal
// times keep the earlier entry ahead); the caller stores the track with the
// finish (store::RecordFinish) and saves the profile (whose top ranks it
// counts). True when the time entered the top list.
bool InsertTopEntry(Event& event, int playerid, const std::string& name, float time);

struct FinishVehicle {
    std::int32_t model = 0;
    float health = 0.0f;  // 0.0 on foot or for a health that is no number
};
FinishVehicle VehicleAtFinish(int playerid);
// The score correction (the event's track's) for a participant who ran out
// of time.
void ApplyFailedScoreFix(int playerid, std::int32_t fix);

// The place (0-based) a time takes in a top list, or -1 when it does not
// enter.
int TopListPlace(const data::Track& track, float time);

}  // namespace kerbo::race
