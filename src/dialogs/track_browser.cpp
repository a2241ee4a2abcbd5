#include "dialogs/track_browser.h"

#include <cmath>

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "dialogs/player_command.h"
#include "host/dialog_ids.h"
#include "host/natives.h"

namespace kerbo::dialogs {
namespace {

int PageCount(int count) {
    return static_cast<int>(std::ceil(static_cast<double>(count) / kBrowserPageSize));
}

std::string TrackLine(int index) {
    const data::Track* track = data::TrackAt(index);
    if (track == nullptr) return " \n";
    return "{FFFFFF}" + std::to_string(index % kBrowserPageSize + 1) + ".{00EEEE}" + track->name +
           "{FFFFFF}, 设计者: {00EEEE}" + track->Designer + "{FFFFFF}, 比赛次数: {00EEEE}" +
           std::to_string(track->PlayCount) + "\n";
}

}  // namespace

std::string BuildTrackBrowserPage(int playerid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return {};
    const int offset = slot->browserOffset;
    std::string text = "请选择赛道(第 " + std::to_string(PageCount(offset + 1)) + " / " +
                       std::to_string(PageCount(data::TrackCount())) + " 页)：\n{00EE00}上一页\n";
    for (int i = offset; i < offset + kBrowserPageSize; ++i) text += TrackLine(i);
    return text + "{00EE00}下一页";
}

void ShowTrackBrowser(int playerid) {
    const std::string text = BuildTrackBrowserPage(playerid);
    natives::ShowPlayerDialog(playerid, host::TrackBrowser, host::ListStyle, text.c_str(), "确定",
                              "取消");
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
        if (offset + kBrowserPageSize < data::TrackCount()) offset += kBrowserPageSize;
    } else if (listitem >= kFirstTrackLine && listitem < kFirstTrackLine + kBrowserPageSize) {
        // Only the page's own track lines lead to a track, and only while
        // the catalogue still holds that entry.
        const data::Track* track = data::TrackAt(offset + listitem - kFirstTrackLine);
        if (track != nullptr) {
            RunPlayerCommand(playerid, "/r track " + track->name);
            return;
        }
    }
    ShowTrackBrowser(playerid);
}

}  // namespace kerbo::dialogs
