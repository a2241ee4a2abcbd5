#include "commands/event_list_view.h"

#include <string_view>

#include "commands/level_name.h"
#include "data/player_slot.h"
#include "host/dialog_ids.h"
#include "host/natives.h"
#include "platform/text_builder.h"
#include "race/event.h"

namespace kerbo::commands {
namespace {

std::string_view StateText(const race::Event& event) {
    if (event.started) return "已开始\n";
    if (event.countingDown) return "倒计时\n";
    return "等待\n";
}

// The storage of the last list's text, which the next list is built in:
// a hundred lines are 10 kB, not to be allocated at every view. It holds no
// state; each view writes it from its first byte.
std::string listText;

}  // namespace

EventListText BuildEventListText() {
    EventListText list;
    BuildEventListText(list);
    return list;
}

void BuildEventListText(EventListText& list) {
    list.text.assign("{FFFFFF}赛事列表:\n");
    list.lines.clear();
    if (race::EventList.empty()) {
        list.text += "{00EEEE}暂无";
        return;
    }
    list.lines.reserve(race::EventList.size());
    // A line of short names is about 100 bytes.
    platform::TextBuilder text(list.text, race::EventList.size() * 128);
    // Each name is the server's of this moment: another script may have
    // renamed the creator without kerbo hearing of it.
    natives::PlayerNameReader names;
    int k = 1;
    for (const auto& event : race::EventList) {
        // The name the event raced: the catalogue's track of the event, when
        // there is one, has that very name (race::EventTrack finds it by
        // it), and one that left the catalogue still shows it.
        text << "{FFFFFF}" << k++ << ".赛道名: {00EEEE}" << event->trackName << '(';
        AppendLevelName(text, event->level);
        text << "){FFFFFF}, 发起人: {00EEEE}";
        text.Advance(names.NameInto(event->creator, text.Room(natives::kPlayerNameSize)));
        text << "{FFFFFF}, 状态: {00EEEE}" << StateText(*event);
        list.lines.push_back(event->id);
    }
}

void ShowEventListView(int playerid) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    // The text and the slot's shown events are rebuilt in the storage they
    // had.
    EventListText list{std::move(listText), std::move(slot->shownEvents)};
    BuildEventListText(list);
    slot->shownEvents = std::move(list.lines);
    natives::ShowPlayerDialog(playerid, host::EventListView, host::ListStyle, list.text, "加入",
                              "关闭");
    listText = std::move(list.text);
}

}  // namespace kerbo::commands
