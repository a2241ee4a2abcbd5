// The time limit of a timed event and the result text's timer.
#pragma once

#include <cstdint>

#include "race/event.h"

namespace kerbo::race {

// What the result-text timer needs, copied out of the event so that it works
// after the event is gone.
struct MissionStatsJob {
    int textDraw = 0;
    int playerid = 0;     // kAllPlayers: hide for everybody
    int stillRacing = 0;  // 0: destroy the text draw after hiding it
};

inline constexpr int kAllPlayers = 0xFFFF;
inline constexpr int kResultTextDelayMs = 3000;

// Callback of the time-limit timer; does nothing for a destroyed event.
void TimerTimeLimit(const platform::Guid& eventId);
// Arms the event's (single) time-limit timer.
void ArmTimeLimit(Event& event, std::int64_t delayMs);

// Hides (and, when nobody is left racing, destroys) the result text.
void TimerMissionStats(const MissionStatsJob& job);
// Arms the result-text timer for one finisher (or kAllPlayers) and makes it
// the event's last result job.
void ArmMissionStats(Event& event, int playerid, int stillRacing);

}  // namespace kerbo::race
