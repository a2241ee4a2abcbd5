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
const std::string& TrackNameOf(race::Event& event) {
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
    // One line is about 80 bytes: the text grows in place, never through
    // temporaries.
    list.text.reserve(list.text.size() + race::EventList.size() * 96);
    list.lines.reserve(race::EventList.size());
    int k = 1;
    for (const auto& event : race::EventList) {
        list.text += "{FFFFFF}";
        list.text += std::to_string(k++);
        list.text += ".赛道名: {00EEEE}";
        list.text += TrackNameOf(*event);
        list.text += '(';
        list.text += LevelName(event->level);
        list.text += "){FFFFFF}, 发起人: {00EEEE}";
        list.text += natives::PlayerName(event->creator);
        list.text += "{FFFFFF}, 状态: {00EEEE}";
        list.text += StateText(*event);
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
