/*
 * Forwards each command either straight to a view's dialog function or through the shared table of
 * upper actions. SetUpperActions has to fill that table first; until then the forwarded actions do
 * nothing.
 */
#include "commands/command_views.h"

#include "commands/career_view.h"
#include "commands/event_list_view.h"
#include "commands/track_view.h"
#include "commands/upper_actions.h"

namespace kerbo::commands {
namespace {

// Set by the plugin's wiring at every module reset (plugin/module_reset.cpp).
UpperActions upper;

}  // namespace

// Replaces the whole set, so an action left empty in the new one is switched off even if it was
// set before.
void SetUpperActions(const UpperActions& actions) { upper = actions; }

void ShowEventList(int playerid) { ShowEventListView(playerid); }

void ShowCareerView(int playerid, int subjectid) { ShowCareerDialog(playerid, subjectid); }

void ShowTrackView(int playerid, int trackIndex) { ShowTrackViewDialog(playerid, trackIndex); }

void OpenTrackBrowser(int playerid) {
    if (upper.openTrackBrowser) upper.openTrackBrowser(playerid);
}

void OpenAdminPanel(int playerid) {
    if (upper.openAdminPanel) upper.openAdminPanel(playerid);
}

void EnterBuildMode(int playerid) {
    if (upper.enterBuildMode) upper.enterBuildMode(playerid);
}

bool IsAwaitingPosition(int playerid) {
    // Without the hook the answer is false, as if no position had been asked for.
    return upper.isAwaitingPosition && upper.isAwaitingPosition(playerid);
}

void ConfirmPosition(int playerid) {
    if (upper.confirmPosition) upper.confirmPosition(playerid);
}

}  // namespace kerbo::commands
