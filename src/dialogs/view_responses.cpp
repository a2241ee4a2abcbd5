#include "dialogs/view_responses.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "commands/track_view.h"
#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "dialogs/player_command.h"
#include "dialogs/profile_description.h"
#include "race/event.h"

namespace kerbo::dialogs {
namespace {

// The description label and the description itself.
constexpr int kDescriptionLabelLine = 2;
constexpr int kDescriptionLine = 3;

// The help text's sixteen lines: title, help, heading, nine player
// commands, heading, three game-master commands.
constexpr const char* kHelpLineCommands[] = {
    "/r help", "/r help",  "/r help",  "/r start",      "/r go",    "/r event",
    "/r join", "/r leave", "/r view",  "/r view",       "/r track", "/r track",
    "/r help", "/r admin", "/r build", "/r confirmpos",
};
constexpr int kHelpLineCount = static_cast<int>(std::size(kHelpLineCommands));

bool ListsTimedLevel(const data::Track& track, int level) {
    const auto& timed = track.levelInfo.timedLevels;
    return std::any_of(timed.begin(), timed.end(),
                       [level](const data::TimedLevel& t) { return t.level == level; });
}

constexpr int kNoLevel = -2;

// The level a track-details line started an event at, as it was shown:
// -1 for the untimed line; kNoLevel for a line that starts nothing (a
// header, a line past the levels, or a level the track no longer has).
int LevelOfTrackLine(const data::PlayerSlot& slot, const data::Track& track, int listitem) {
    if (listitem == commands::kUntimedLevelLine) return -1;
    // Compared before the subtraction: a forged item may be any int.
    if (listitem < commands::kFirstTimedLevelLine) return kNoLevel;
    const auto k = static_cast<std::size_t>(listitem - commands::kFirstTimedLevelLine);
    if (k >= slot.shownLevels.size()) return kNoLevel;
    const int level = slot.shownLevels[k];
    return ListsTimedLevel(track, level) ? level : kNoLevel;
}

// The creator whose "/r join" joins the event shown on list line k, or -1
// when that event has ended or its creator is no longer in it (a join by
// the creator's id would reach another event, or none).
int CreatorOfShownEvent(const data::PlayerSlot& slot, int listitem) {
    if (listitem < 1 || static_cast<std::size_t>(listitem) > slot.shownEvents.size()) return -1;
    race::Event* event =
        race::FindEventById(slot.shownEvents[static_cast<std::size_t>(listitem - 1)]);
    if (event == nullptr || race::EventOfPlayer(event->creator) != event) return -1;
    return event->creator;
}

}  // namespace

const char* HelpLineCommand(int listitem) {
    if (listitem < 0 || listitem >= kHelpLineCount) return "/r help";
    return kHelpLineCommands[listitem];
}

void OnHelpMenuResponse(int playerid, int response, int listitem) {
    if (response == 0) return;
    RunPlayerCommand(playerid, HelpLineCommand(listitem));
}

void OnCareerViewOwnResponse(int playerid, int response, int listitem) {
    if (response == 0) return;
    if (listitem == kDescriptionLabelLine || listitem == kDescriptionLine) {
        ShowProfileDescriptionInput(playerid);
    } else {
        RunPlayerCommand(playerid, "/r view");
    }
}

void OnTrackViewResponse(int playerid, int response, int listitem) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr || response == 0) return;
    // The track by the name shown, whatever it holds (spaces too); one that
    // has left the catalogue since is answered as "/r track" answers it.
    const int trackIndex = data::FindTrack(slot->viewedTrack);
    const data::Track* track = data::TrackAt(trackIndex);
    const int level = track != nullptr ? LevelOfTrackLine(*slot, *track, listitem) : kNoLevel;
    if (level == kNoLevel) {
        ShowTrackDetailsFor(playerid, trackIndex);
    } else {
        StartEventFor(playerid, trackIndex, level);
    }
}

void OnEventListResponse(int playerid, int response, int listitem) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr || response == 0) return;
    const int creator = CreatorOfShownEvent(*slot, listitem);
    if (creator < 0) {
        RunPlayerCommand(playerid, "/r event");
    } else {
        RunPlayerCommand(playerid, "/r join " + std::to_string(creator));
    }
}

}  // namespace kerbo::dialogs
