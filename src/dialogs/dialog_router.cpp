#include "dialogs/dialog_router.h"

#include "data/player_slot.h"
#include "editor/build_mode.h"
#include "host/dialog_ids.h"

namespace kerbo::dialogs {

int RouteDialogResponse(int playerid, int dialogid, int response, int listitem,
                        const char* inputtext) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return 0;
    // Editor dialogs act only while the player is in build mode.
    if (dialogid >= host::BuildStart && dialogid <= host::ClearRankingsConfirm) {
        if (slot->buildMode) {
            editor::OnEditorDialogResponse(playerid, dialogid, response, listitem, inputtext);
        }
        return 1;
    }
    return 0;
}

}  // namespace kerbo::dialogs
