// The event list ("/r event"): one line per live event, in list order, under
// a title line, in the EventListView dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/guid.h"

namespace kerbo::commands {

struct EventListText {
    std::string text;
    // The event of each event line: lines[k - 1] is shown on list line k.
    std::vector<platform::Guid> lines;
};

EventListText BuildEventListText();
// The same into `list`, reusing the storage it holds.
void BuildEventListText(EventListText& list);

// Shows the list and keeps on the viewer's slot which event each line
// shows, so that a response joins the event the player saw.
void ShowEventListView(int playerid);

}  // namespace kerbo::commands
