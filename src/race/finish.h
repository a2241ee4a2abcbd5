// Checkpoint progress and the finish sequence.
#pragma once

#include <cstdint>

#include "race/event.h"

namespace kerbo::race {

// A participant of a started event entered the race checkpoint set for them.
void OnRaceCheckpoint(Event& event, int playerid);

// The server's checkpoint callback: progress in a started event, a reminder
// before the countdown, nothing while it counts down or outside any event.
void OnPlayerEnterRaceCheckpoint(int playerid);

// Whole milliseconds of the clock counter since the start signal, and those
// as the seconds a finish shows.
std::int64_t RaceTimeMilliseconds(std::int64_t startCounter, std::int64_t now,
                                  std::int64_t frequency);
float SecondsOfMilliseconds(std::int64_t ms);

}  // namespace kerbo::race
