/*
 * Sends a dialog response through three steps: RouteOf decides whether the dialog is ours and
 * which right it needs, HasRight checks that right, and Handle calls the dialog's handler. Rights
 * are checked when the response arrives, so a player who lost one while the dialog was open is
 * refused. The handlers behind Handle can rely on a valid slot id and a non-null input text.
 */
#include "dialogs/dialog_router.h"

#include "data/player_slot.h"
#include "dialogs/admin_panel.h"
#include "dialogs/profile_description.h"
#include "dialogs/track_browser.h"
#include "dialogs/view_responses.h"
#include "editor/build_mode.h"
#include "host/dialog_ids.h"
#include "host/natives.h"

namespace kerbo::dialogs {
namespace {

// The right a response needs before it may act.
enum class Right {
    Anyone,
    LoggedIn,    // the login check of "/r view"
    GameMaster,  // the check of "/r admin"
    BuildMode,   // the editor's dialogs answer a current build session only
};

// The defaults describe a dialog that is not ours, which is what `return {}` in RouteOf yields.
struct Route {
    bool ours = false;
    Right right = Right::Anyone;
};

// Relies on the editor's identifiers lying together between these two. An identifier placed inside
// that range is treated as the editor's and needs build mode.
bool IsEditorDialog(int dialogid) {
    return dialogid >= host::BuildStart && dialogid <= host::ClearRankingsConfirm;
}

// Must be kept in step with Handle: an identifier listed here but without a case there would be
// reported as handled while nothing happens.
Route RouteOf(int dialogid) {
    if (IsEditorDialog(dialogid)) return {true, Right::BuildMode};
    switch (dialogid) {
        case host::AdminPanel:
        case host::ForceEndConfirm:
            return {true, Right::GameMaster};
        case host::ProfileDescriptionInput:
            return {true, Right::LoggedIn};
        case host::HelpMenu:
        case host::CareerViewOwn:
        case host::TrackBrowser:
        case host::TrackView:
        case host::EventListView:
            return {true, Right::Anyone};
        default:  // CareerViewOther has no response, and the rest are not ours
            return {};
    }
}

bool HasRight(int playerid, Right right) {
    switch (right) {
        case Right::Anyone:
            return true;
        case Right::LoggedIn:
            return natives::GetPVarInt(playerid, "Kerbo_PlayerLogged") != 0;
        case Right::GameMaster:
            return natives::GetPVarInt(playerid, "Kerbo_PlayerGameMaster") != 0;
        case Right::BuildMode:
            // The table is indexed without a bounds check, which holds because RouteDialogResponse
            // has already turned away ids without a slot.
            return data::PlayerSlotTable[static_cast<std::size_t>(playerid)].buildMode;
    }
    // Reached only by a value outside the enumeration, which is refused.
    return false;
}

void Handle(int playerid, int dialogid, int response, int listitem, const char* inputtext) {
    if (IsEditorDialog(dialogid)) {
        editor::OnEditorDialogResponse(playerid, dialogid, response, listitem, inputtext);
        return;
    }
    switch (dialogid) {
        case host::AdminPanel:
            OnAdminPanelResponse(playerid, response, listitem);
            break;
        case host::ForceEndConfirm:
            OnForceEndConfirmResponse(playerid, response);
            break;
        case host::HelpMenu:
            OnHelpMenuResponse(playerid, response, listitem);
            break;
        case host::CareerViewOwn:
            OnCareerViewOwnResponse(playerid, response, listitem);
            break;
        case host::ProfileDescriptionInput:
            OnProfileDescriptionResponse(playerid, response, inputtext);
            break;
        case host::TrackBrowser:
            OnTrackBrowserResponse(playerid, response, listitem);
            break;
        case host::TrackView:
            OnTrackViewResponse(playerid, response, listitem);
            break;
        case host::EventListView:
            OnEventListResponse(playerid, response, listitem);
            break;
        default:
            break;
    }
}

}  // namespace

int RouteDialogResponse(int playerid, int dialogid, int response, int listitem,
                        const char* inputtext) {
    // This comes first because the build mode check indexes the slot table with the id.
    if (!data::IsPlayerSlotId(playerid)) return 0;
    const Route route = RouteOf(dialogid);
    // Ownership is settled before rights, so a foreign dialog gives 0 whatever rights the player
    // has.
    if (!route.ours) return 0;
    // A response that fails its check is dropped without a word.
    if (!HasRight(playerid, route.right)) return 1;
    // A null text becomes an empty one, so the handlers need not tell the two apart.
    Handle(playerid, dialogid, response, listitem, inputtext != nullptr ? inputtext : "");
    return 1;
}

}  // namespace kerbo::dialogs
