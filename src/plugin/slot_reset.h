// The slot reset of connect and disconnect, in the order the subsystems
// need: the race lets go of the player, the editor resets, then the data
// slot is made fresh.
#pragma once

namespace kerbo::plugin {

void ResetSlotOfPlayer(int playerid);

}  // namespace kerbo::plugin
