#include "plugin/slot_reset.h"

#include "data/player_slot.h"
#include "editor/build_mode.h"
#include "editor/save_outcome.h"
#include "race/event.h"
#include "store/store.h"

namespace kerbo::plugin {

void ResetSlotOfPlayer(int playerid) {
    if (!data::IsPlayerSlotId(playerid)) return;
    race::LeaveEventOnReset(playerid);
    editor::ResetEditor(playerid);
    editor::ForgetTrackSavesOfPlayer(playerid);
    // Whatever the store has on its way for the slot is dropped with it.
    store::ActiveStore().ForgetProfile(playerid);
    data::ResetPlayerSlot(playerid);
}

}  // namespace kerbo::plugin
