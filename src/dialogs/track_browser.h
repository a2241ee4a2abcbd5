// The track browser: the catalogue in pages of nine tracks, between a
// previous-page and a next-page line.
#pragma once

#include <string>
#include <vector>

namespace kerbo::dialogs {

inline constexpr int kBrowserPageSize = 9;
// List lines of a page: the title, "上一页", nine track lines, "下一页".
inline constexpr int kPreviousPageLine = 1;
inline constexpr int kFirstTrackLine = 2;
inline constexpr int kNextPageLine = 11;

struct TrackBrowserPage {
    std::string text;
    // The name of each track line: tracks[k] is shown on list line
    // kFirstTrackLine + k (blank lines have none).
    std::vector<std::string> tracks;
};

// The page that starts at catalogue index `offset`: always 12 lines; track
// lines past the catalogue's end are blank.
TrackBrowserPage ComposeTrackBrowserPage(int offset);
// The text of the player's current page (PlayerSlot.browserOffset).
std::string BuildTrackBrowserPage(int playerid);
// Shows the current page and keeps on the slot which track each line
// shows, so that a response opens the track the player saw.
void ShowTrackBrowser(int playerid);
// "/r track" with at least one track: the browser from its first page.
void OpenTrackBrowser(int playerid);
void OnTrackBrowserResponse(int playerid, int response, int listitem);

}  // namespace kerbo::dialogs
