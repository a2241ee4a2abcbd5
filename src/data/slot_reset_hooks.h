// The two steps of a slot reset that belong to other subsystems. The race
// and editor code define what they do; the slot reset only calls them.
#pragma once

namespace kerbo::data {

// The player's slot has an event: take the player out of it and destroy the
// event when nobody is left. The caller then clears the slot's event.
void LeaveEventOnReset(int playerid);

// Reset the build-mode group (working copies, editor fields). The caller
// then destroys whatever player objects are still listed in raceObjects.
void ResetEditorOnReset(int playerid);

}  // namespace kerbo::data
