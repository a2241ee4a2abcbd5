// "/r start TRACK LEVEL": a new event on a catalogued track, its creator the
// first participant, announced to everybody.
#pragma once

#include <string>

namespace kerbo::commands {

// The caller has checked that the player may start an event (logged in, not
// in build mode, in no event). Refuses a track that is not catalogued
// (position -1) and an unknown level.
void CreateEventOnTrack(int playerid, int trackIndex, int level);
// The typed form: the track by its exact name, the level word as a decimal
// integer (a word that is no number reads as level 0).
void CreateEventCommand(int playerid, const std::string& trackWord, const std::string& levelWord);

}  // namespace kerbo::commands
