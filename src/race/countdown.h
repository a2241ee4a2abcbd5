// The five-second countdown and the start signal, on the module's timer
// queue.
#pragma once

#include "race/event.h"

namespace kerbo::race {

// "/r go" after its checks: counts the play, prepares the time display and
// begins the countdown.
void StartEvent(Event& event);
void BeginCountdown(Event& event);
// Callback of the countdown timer; does nothing for a destroyed event.
void CountdownTick(const platform::Guid& eventId);
// The start signal: picks up checkpoint 0, arms the time limit, starts the
// race clock.
void StartRace(Event& event);
// Puts the player (with the vehicle) at the track's first checkpoint.
void TeleportToStart(Event& event, int playerid);

}  // namespace kerbo::race
