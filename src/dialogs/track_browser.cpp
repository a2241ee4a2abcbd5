/*
 * Pages through the track catalogue in a list dialog and opens the track a player picks. A page is
 * composed from the slot's offset, and showing it keeps its track names on the slot. A response
 * moves that offset by a page or looks a kept name up again, so a page must be shown before its
 * track lines can be resolved.
 */
#include "dialogs/track_browser.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "dialogs/player_command.h"
#include "host/dialog_ids.h"
#include "host/natives.h"

namespace kerbo::dialogs {
namespace {

// Rounds up, so a partly filled last page counts: 10 tracks make 2 pages, 0 make none.
int PageCount(int count) {
    return static_cast<int>(std::ceil(static_cast<double>(count) / kBrowserPageSize));
}

std::string TrackLine(int number, const data::Track& track) {
    return "{FFFFFF}" + std::to_string(number) + ".{00EEEE}" + track.name +
           "{FFFFFF}, 设计者: {00EEEE}" + track.Designer + "{FFFFFF}, 比赛次数: {00EEEE}" +
           std::to_string(track.PlayCount) + "\n";
}

// The catalogue entry a track line showed, or -1 when the line showed none
// or its track has left the catalogue since.
int TrackOfLine(const data::PlayerSlot& slot, int listitem) {
    // Compared before the subtraction: a forged item may be any int.
    if (listitem < kFirstTrackLine) return -1;
    const auto k = static_cast<std::size_t>(listitem - kFirstTrackLine);
    if (k >= slot.shownTracks.size()) return -1;
    return data::FindTrack(slot.shownTracks[k]);
}

}  // namespace

TrackBrowserPage ComposeTrackBrowserPage(int offset) {
    TrackBrowserPage page;
    page.text = "请选择赛道(第 " + std::to_string(PageCount(offset + 1)) + " / " +
                std::to_string(PageCount(data::TrackCount())) + " 页)：\n{00EE00}上一页\n";
    // Nine lines come out even past the catalogue's end, which keeps the next-page line at its
    // fixed number.
    for (int i = offset; i < offset + kBrowserPageSize; ++i) {
        const data::Track* track = data::TrackAt(i);
        if (track == nullptr) {
            page.text += " \n";
            continue;
        }
        // Numbers restart on each page: index 13, on the second page, is numbered 5.
        page.text += TrackLine(i % kBrowserPageSize + 1, *track);
        page.tracks.push_back(track->name);
    }
    page.text += "{00EE00}下一页";
    return page;
}

std::string BuildTrackBrowserPage(int playerid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return {};
    return ComposeTrackBrowserPage(slot->browserOffset).text;
}

void ShowTrackBrowser(int playerid) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    TrackBrowserPage page = ComposeTrackBrowserPage(slot->browserOffset);
    slot->shownTracks = std::move(page.tracks);
    natives::ShowPlayerDialog(playerid, host::TrackBrowser, host::ListStyle, page.text.c_str(),
                              "确定", "取消");
}

void OpenTrackBrowser(int playerid) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    slot->browserOffset = 0;
    ShowTrackBrowser(playerid);
}

void OnTrackBrowserResponse(int playerid, int response, int listitem) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr || response == 0) return;
    int& offset = slot->browserOffset;
    if (listitem == kPreviousPageLine) {
        if (offset - kBrowserPageSize >= 0) offset -= kBrowserPageSize;
    } else if (listitem == kNextPageLine) {
        // With 18 tracks, offset 9 is the last page, since 18 < 18 fails; a 19th track opens
        // offset 18.
        if (offset + kBrowserPageSize < data::TrackCount()) offset += kBrowserPageSize;
    } else if (const int trackIndex = TrackOfLine(*slot, listitem); trackIndex >= 0) {
        // The track the line showed, wherever the catalogue holds it now.
        ShowTrackDetailsFor(playerid, trackIndex);
        return;
    }
    // Page turns end here, as do the title, blank lines and tracks that are gone; the redraw also
    // renews the kept names.
    ShowTrackBrowser(playerid);
}

}  // namespace kerbo::dialogs
