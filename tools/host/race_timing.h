// What the host itself measures of a race, to hold the plugin's announced
// race times against: the start signal and the checkpoint callbacks on the
// host's monotonic clock, and the finish times the plugin announces to all.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::hostsim {

// A PlayerPlaySound the plugin made for a connected player; the start
// signal's sound starts the host's race clock for that player.
void NoteSound(int player, int sound);
// Right before OnPlayerEnterRaceCheckpoint goes to the plugin.
void NoteCheckpointCallback(int player);
// A message to all (GBK), kept for `check racetime`, which alone reads the
// plugin's announcements.
void NoteMessageToAll(std::string_view gbk);
// Forgets the messages kept.
void ResetRaceTiming();

// The transcript line of `check racetime ID MAXMS` for a connected player.
std::string CheckRaceTime(int player, int maxMs);

}  // namespace kerbo::hostsim
