#include "commands/event_list_view.h"

#include "commands/level_name.h"
#include "data/player_slot.h"
#include "host/dialog_ids.h"
#include "host/natives.h"
#include "race/event.h"

namespace kerbo::commands {
namespace {

const char* StateText(const race::Event& event) {
    if (event.started) return "已开始\n";
    if (event.countingDown) return "倒计时\n";
    return "等待\n";
}

// An event whose track left the catalogue still shows the name it raced.
std::string TrackNameOf(race::Event& event) {
    const data::Track* track = race::EventTrack(event);
    return track != nullptr ? track->name : event.trackName;
}

}  // namespace

EventListText BuildEventListText() {
    EventListText list;
    list.text = "{FFFFFF}赛事列表:\n";
    if (race::EventList.empty()) {
        list.text += "{00EEEE}暂无";
        return list;
    }
    int k = 1;
    for (const auto& event : race::EventList) {
        list.text += "{FFFFFF}" + std::to_string(k++) + ".赛道名: {00EEEE}" + TrackNameOf(*event) +
                     "(" + LevelName(event->level) + "){FFFFFF}, 发起人: {00EEEE}" +
                     natives::PlayerName(event->creator) + "{FFFFFF}, 状态: {00EEEE}" +
                     StateText(*event);
        list.lines.push_back(event->id);
    }
    return list;
}

void ShowEventListView(int playerid) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    EventListText list = BuildEventListText();
    slot->shownEvents = std::move(list.lines);
    natives::ShowPlayerDialog(playerid, host::EventListView, host::ListStyle, list.text.c_str(),
                              "加入", "关闭");
}

}  // namespace kerbo::commands
