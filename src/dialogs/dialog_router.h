// Every dialog response the server reports reaches the router, whatever
// script showed the dialog.
#pragma once

namespace kerbo::dialogs {

// 1 when the identifier is ours and the response was handled or dropped,
// 0 for identifiers that are not ours and for CareerViewOther.
int RouteDialogResponse(int playerid, int dialogid, int response, int listitem,
                        const char* inputtext);

}  // namespace kerbo::dialogs
