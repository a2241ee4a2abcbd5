// The event step of a slot reset is the race code's; until the editor takes
// its step over, a reset has no editor state beyond the fields it clears.
#include "data/slot_reset_hooks.h"

#include "data/player_slot.h"
#include "race/event.h"

namespace kerbo::data {

void LeaveEventOnReset(int playerid) {
    if (!IsPlayerSlotId(playerid)) return;
    race::Event* event = PlayerSlotTable[static_cast<std::size_t>(playerid)].event;
    if (event == nullptr) return;
    race::RemoveFromEvent(*event, playerid);
    if (event->participants.empty()) race::DestroyEvent(*event);
}

void ResetEditorOnReset(int /*playerid*/) {}

}  // namespace kerbo::data
