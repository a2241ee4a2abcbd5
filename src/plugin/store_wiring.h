// The wiring's side of the store seam (store/store_events.h): the events a
// store hands back, applied to the player slots and the track catalogue,
// and the profile calls that bring a slot and a player's name to the store.
#pragma once

namespace kerbo::plugin {

// The sink every store reports to: set by each module reset.
void WireStoreSink();

// The player's profile, through the active store: read now (true), or made
// with the first-use message, or on its way (false).
bool LoadProfileOf(int playerid);
// For every connected player whose profile is not loaded (the module was
// reloaded, or the interface script changed), the profile group is made
// fresh and the profile loaded, as at a connect.
void LoadProfilesOfConnectedPlayers();
// The slot's career, through the active store (store::SaveProfile).
[[nodiscard]] bool SaveProfileOf(int playerid);

}  // namespace kerbo::plugin
