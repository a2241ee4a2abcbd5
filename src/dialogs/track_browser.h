// The track browser: the catalogue in pages of nine tracks, between a
// previous-page and a next-page line.
#pragma once

#include <string>

namespace kerbo::dialogs {

inline constexpr int kBrowserPageSize = 9;
// List lines of a page: the title, "上一页", nine track lines, "下一页".
inline constexpr int kPreviousPageLine = 1;
inline constexpr int kFirstTrackLine = 2;
inline constexpr int kNextPageLine = 11;

// The player's current page (PlayerSlot.browserOffset): always 12 lines;
// track lines past the catalogue's end are blank.
std::string BuildTrackBrowserPage(int playerid);
void ShowTrackBrowser(int playerid);
// "/r track" with at least one track: the browser from its first page.
void OpenTrackBrowser(int playerid);
void OnTrackBrowserResponse(int playerid, int response, int listitem);

}  // namespace kerbo::dialogs
