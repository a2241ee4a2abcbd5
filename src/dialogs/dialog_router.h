// Every dialog response the server reports reaches the router, whatever
// script showed the dialog. It checks the player's right to the dialog
// (game master for the admin panel, build mode for the editor, login for
// the description input) and hands the response to that dialog's handler.
#pragma once

namespace kerbo::dialogs {

// 1 when the identifier is ours and the response was handled or dropped,
// 0 for identifiers that are not ours, for CareerViewOther and for player
// ids without a slot. A response that fails its right check is dropped
// without a word (1).
int RouteDialogResponse(int playerid, int dialogid, int response, int listitem,
                        const char* inputtext);

}  // namespace kerbo::dialogs
