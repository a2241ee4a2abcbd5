// The track browser: the catalogue in pages of ten tracks.
#pragma once

namespace kerbo::dialogs {

// "/r track" with at least one track: the browser from its first page.
void OpenTrackBrowser(int playerid);

}  // namespace kerbo::dialogs
