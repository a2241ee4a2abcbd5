// The admin panel of game masters: version and build stamp, maintenance
// mode, and ending every event at once. The router passes responses on
// only from game masters.
#pragma once

#include <string>

namespace kerbo::dialogs {

// List lines of the panel.
inline constexpr int kForceEndLine = 3;
inline constexpr int kMaintenanceToggleLine = 4;

std::string AdminPanelText();
// "/r admin" by a game master, and after every handled response.
void ShowAdminPanel(int playerid);

void OnAdminPanelResponse(int playerid, int response, int listitem);
void OnForceEndConfirmResponse(int playerid, int response);

}  // namespace kerbo::dialogs
