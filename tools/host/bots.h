// Bots: players that drive themselves along their race checkpoints while the
// real-time pump runs, entering each one through the real callback. A bot
// lives in its player's slot, so it goes with the player.
#pragma once

namespace kerbo::hostsim {

// Player `id` (connected) drives at `speed` units per second from the next
// step on; a second call changes the speed.
void StartBot(int id, float speed);
// A bot whose player still has a race checkpoint.
bool BotsDriving();
// Moves every bot by what it drives in `seconds`, in ascending ids. A bot
// that reaches the inside of its checkpoint enters it
// (OnPlayerEnterRaceCheckpoint), once per checkpoint set, and drives on to
// the next one with what is left of the step; it stops for good when its
// player has no checkpoint.
void StepBots(double seconds);

}  // namespace kerbo::hostsim
