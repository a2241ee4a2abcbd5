/*
 * Collects functions of the dialogs and the editor in one table and hands it to the commands
 * layer, which can then reach those layers through the table.
 */
#include "plugin/upper_actions.h"

#include "commands/upper_actions.h"
#include "dialogs/admin_panel.h"
#include "dialogs/track_browser.h"
#include "editor/build_mode.h"

namespace kerbo::plugin {

void WireUpperActions() {
    commands::UpperActions actions;
    actions.openTrackBrowser = dialogs::OpenTrackBrowser;
    actions.openAdminPanel = dialogs::ShowAdminPanel;
    actions.enterBuildMode = editor::EnterBuildMode;
    actions.isAwaitingPosition = editor::IsAwaitingPosition;
    actions.confirmPosition = editor::ConfirmPosition;
    commands::SetUpperActions(actions);
}

}  // namespace kerbo::plugin
