// The admin panel of game masters: maintenance mode and ending all events.
#pragma once

namespace kerbo::dialogs {

// "/r admin" by a game master.
void ShowAdminPanel(int playerid);

}  // namespace kerbo::dialogs
