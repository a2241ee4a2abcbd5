// "/r start TRACK LEVEL": a new event on a catalogued track, its creator the
// first participant, announced to everybody.
#pragma once

#include <string>

namespace kerbo::commands {

// The caller has checked that the player may start an event (logged in, not
// in build mode, in no event). Refuses an unknown track or level.
void CreateEventCommand(int playerid, const std::string& trackWord, const std::string& levelWord);

}  // namespace kerbo::commands
