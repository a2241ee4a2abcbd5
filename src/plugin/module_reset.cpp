#include "plugin/module_reset.h"

#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "editor/save_outcome.h"
#include "host/maintenance.h"
#include "host/module_state.h"
#include "plugin/upper_actions.h"
#include "plugin/write_behind_saves.h"
#include "race/event.h"

namespace kerbo::plugin {

void ResetModuleState() {
    // Saves of the state before are written before anything is read again.
    StopWriteBehindSaves();
    // Events first: freeing them must not find timers or slots of a newer state.
    race::ResetEvents();
    host::Timers().Clear();
    data::PlayerSlotTable.fill(data::PlayerSlot{});
    editor::ResetTrackSaveOutcomes();
    data::ClearTracks();
    data::ResetSettings();
    host::maintenanceMode = false;
    host::InterfaceScript = nullptr;
    WireUpperActions();
}

}  // namespace kerbo::plugin
