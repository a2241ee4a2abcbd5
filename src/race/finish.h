// Checkpoint progress and the finish sequence.
#pragma once

#include <cstdint>
#include <string_view>

#include "race/event.h"
#include "store/store.h"

namespace kerbo::race {

// A participant of a started event entered the race checkpoint set for them.
void OnRaceCheckpoint(Event& event, int playerid);

// The server's checkpoint callback: progress in a started event, a reminder
// before the countdown, nothing while it counts down or outside any event.
void OnPlayerEnterRaceCheckpoint(int playerid);

// Everything a finish stores, in this order: the finish with the track whose
// top list it entered (nullptr: the track is gone, nothing of it is stored),
// then the profile of the player of that name.
void StoreFinish(int playerid, std::string_view playerName, const store::FinishRecord* finish);

// Whole milliseconds of the clock counter since the start signal, and those
// as the seconds a finish shows.
std::int64_t RaceTimeMilliseconds(std::int64_t startCounter, std::int64_t now,
                                  std::int64_t frequency);
float SecondsOfMilliseconds(std::int64_t ms);

}  // namespace kerbo::race
