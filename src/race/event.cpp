/*
 * Keeps the live races and, per player slot, a raw pointer to the race that player is in. A race
 * is listed by CreateEvent, gains racers through JoinEvent and is freed by DestroyEvent, which
 * also clears the slot pointers to it. Taking a racer out needs two steps: RemoveFromEvent undoes
 * what the race set up for them, then the slot pointer is cleared. Code that outlives a call, such
 * as the countdown timer, keeps the event's id and looks it up again.
 */
#include "race/event.h"

#include <algorithm>
#include <array>

#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "host/module_state.h"
#include "platform/format_text.h"
#include "race/race_natives.h"
#include "race/time_limit.h"

namespace kerbo::race {

// Held by pointer so that an Event& and the slot pointers stay valid when the vector grows or
// another event is erased.
std::vector<std::unique_ptr<Event>> EventList;

namespace {

// The event each player races in; the race layer's own part of a player's
// live state, so the data layer knows nothing of events. Emptied with
// EventList.
std::array<Event*, data::kPlayerSlotCount> playerEvents{};

// An id outside the slot range is ignored, so callers need no check of their own.
void SetPlayerEvent(int playerid, Event* event) {
    if (data::IsPlayerSlotId(playerid)) playerEvents[static_cast<std::size_t>(playerid)] = event;
}

constexpr TextDrawLook kTimeTextLook{555.0f, 100.0f, "", 1, 0.6f, 2.0f, 0x00FF00FF};
// The "5" stands for the first second: BeginCountdown shows it at once and sets the next value to
// 4. The ticks then write 4, 3, 2 and 1, and the fifth tick is the start signal.
constexpr TextDrawLook kCountdownTextLook{325.0f, 120.0f, "5", 2, 0.55f, 3.0f, 0x0000FFFF};
constexpr TextDrawLook kResultTextLook{325.0f, 190.0f, "Mission Complete", 3,
                                       1.0f,   5.0f,   0x00FF00FF};

}  // namespace

Event& CreateEvent(int creator, int trackIndex, int level) {
    auto owned = std::make_unique<Event>();
    Event& event = *owned;
    event.creator = creator;
    event.trackIndex = trackIndex;
    event.level = level;
    event.id = platform::CreateGuid();
    if (const data::Track* track = data::TrackAt(trackIndex)) {
        event.trackName = track->name;
        // The smaller of the stated count and the stored entries, so the copy can't run past the
        // end: a count of 5 over 3 entries copies 3.
        const std::size_t count =
            std::min<std::size_t>(track->checkpointCount, track->checkpoints.size());
        event.checkpoints.assign(track->checkpoints.begin(), track->checkpoints.begin() + count);
        event.levelInfo = track->levelInfo;
    }
    // `owned` is empty after this, but `event` still names the same heap object.
    EventList.push_back(std::move(owned));

    // From here EventOfPlayer finds the event for the creator, while IsParticipant stays false
    // until JoinEvent has run.
    SetPlayerEvent(creator, &event);
    RaceNatives& natives = Natives();
    natives.SetPVarInt(creator, "Kerbo_PlayerInEvent", 1);

    event.timeText = natives.CreateTextDraw(kTimeTextLook);
    event.countdownText = natives.CreateTextDraw(kCountdownTextLook);
    event.resultText = natives.CreateTextDraw(kResultTextLook);
    return event;
}

// A player without a slot still becomes a participant but gets no track objects, as there would be
// nowhere to keep their ids for RemoveFromEvent.
void JoinEvent(Event& event, int playerid) {
    RaceNatives& natives = Natives();
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    event.participants.push_back({playerid, 0});
    SetPlayerEvent(playerid, &event);
    natives.SetPVarInt(playerid, "Kerbo_PlayerInEvent", 1);
    natives.SetPVarInt(playerid, "Kerbo_Antisuperboost", 1);

    const data::Track* track = EventTrack(event);
    if (track && slot) {
        for (const data::TrackObject& o : track->objects) {
            slot->raceObjects.push_back(natives.CreatePlayerObject(playerid, o));
        }
    }
    // StartEvent and BeginCountdown show the texts only to those present at that moment, so a
    // player who joins during the countdown is shown them here.
    if (event.countingDown) {
        if (event.level != -1) natives.ShowTextDraw(playerid, event.timeText);
        natives.ShowTextDraw(playerid, event.countdownText);
    }
    // Matches the new participant's progress of 0. The second point is the one after it, and
    // OnRaceCheckpoint likewise ignores a track with fewer than two.
    if (event.checkpoints.size() >= 2) {
        natives.SetRaceCheckpoint(playerid, 0, event.checkpoints[0], event.checkpoints[1]);
    }

    const std::string message = FormatText("{00EEEE} [赛车] %s(%d) 加入了比赛.",
                                           natives.PlayerName(playerid).c_str(), playerid);
    for (const Participant& other : event.participants) {
        if (other.playerid != playerid) natives.SendClientMessage(other.playerid, message);
    }
}

// The result text is left alone, because Finish shows it just before calling this. The erase at
// the end invalidates Participant pointers and references into the list.
void RemoveFromEvent(Event& event, int playerid) {
    RaceNatives& natives = Natives();
    natives.HideTextDraw(playerid, event.timeText);
    natives.HideTextDraw(playerid, event.countdownText);
    natives.SetPVarInt(playerid, "Kerbo_Antisuperboost", 0);
    if (data::PlayerSlot* slot = data::SlotOfPlayer(playerid)) {
        for (int object : slot->raceObjects) natives.DestroyPlayerObject(playerid, object);
        slot->raceObjects.clear();
    }
    natives.DisableRaceCheckpoint(playerid);
    std::erase_if(event.participants,
                  [playerid](const Participant& p) { return p.playerid == playerid; });
}

// The reference is dead once this returns. The event leaves the list first, so a lookup by id no
// longer finds it, while `owned` keeps it alive for the steps below.
void DestroyEvent(Event& event) {
    const auto listed = std::find_if(EventList.begin(), EventList.end(),
                                     [&](const auto& e) { return e->id == event.id; });
    if (listed == EventList.end()) return;  // not ours: the list owns every live event
    std::unique_ptr<Event> owned = std::move(*listed);
    EventList.erase(listed);

    RaceNatives& natives = Natives();
    natives.DestroyTextDraw(event.timeText);
    natives.DestroyTextDraw(event.countdownText);
    // The result text goes exactly once: a pending result job destroys it
    // after its hide; with none pending nobody sees it any more.
    if (const auto job = event.resultJob.lock()) {
        job->stillRacing = 0;
    } else {
        natives.DestroyTextDraw(event.resultText);
    }

    platform::TimerQueue& timers = host::Timers();
    // Can be pending even after the start: CountdownTick arms one more second to take the start
    // text away, and the race may end within it.
    if (event.countdownTimer != platform::kNoTimer) timers.Delete(event.countdownTimer);
    event.countdownTimer = platform::kNoTimer;
    if (event.timeLimitTimer != platform::kNoTimer) timers.Delete(event.timeLimitTimer);
    event.timeLimitTimer = platform::kNoTimer;

    // No player may keep pointing at the freed event.
    for (Event*& playerEvent : playerEvents) {
        if (playerEvent == &event) playerEvent = nullptr;
    }
}

void EndEvent(Event& event) {
    // Only the time-limit tick ends an event, and it has deleted its timer.
    event.timeLimitTimer = platform::kNoTimer;
    // Takes the front until none is left, since each removal erases from the list and would break
    // an iterator over it. The id is copied because its entry goes too.
    while (!event.participants.empty()) {
        const int playerid = event.participants.front().playerid;
        RemoveFromEvent(event, playerid);
        ClearPlayerEvent(playerid);
    }
    DestroyEvent(event);
}

void ClearPlayerEvent(int playerid) {
    SetPlayerEvent(playerid, nullptr);
    Natives().SetPVarInt(playerid, "Kerbo_PlayerInEvent", 0);
}

Event* EventOfPlayer(int playerid) {
    return data::IsPlayerSlotId(playerid) ? playerEvents[static_cast<std::size_t>(playerid)]
                                          : nullptr;
}

// Also destroys an event whose creator never got as far as joining, as its participant list is
// empty.
void LeaveEventOnReset(int playerid) {
    Event* event = EventOfPlayer(playerid);
    if (event == nullptr) return;
    RemoveFromEvent(*event, playerid);
    SetPlayerEvent(playerid, nullptr);
    if (event->participants.empty()) DestroyEvent(*event);
}

// The slot pointers must go with the list, or they would point at freed events. A countdown tick
// that came later would find no event under its id and return.
void ResetEvents() {
    EventList.clear();
    playerEvents.fill(nullptr);
}

// Points into the participant vector, so it holds only until someone joins or is removed.
Participant* FindParticipant(Event& event, int playerid) {
    const auto found =
        std::find_if(event.participants.begin(), event.participants.end(),
                     [playerid](const Participant& p) { return p.playerid == playerid; });
    return found == event.participants.end() ? nullptr : &*found;
}

bool IsParticipant(const Event& event, int playerid) {
    return std::any_of(event.participants.begin(), event.participants.end(),
                       [playerid](const Participant& p) { return p.playerid == playerid; });
}

// Positions shift when an earlier event goes: with three listed, destroying position 0 moves the
// last from 2 to 1. Keep the id for anything longer-lived.
Event* EventAt(int position) {
    if (position < 0 || position >= EventCount()) return nullptr;
    return EventList[static_cast<std::size_t>(position)].get();
}

int EventCount() { return static_cast<int>(EventList.size()); }

Event* FindEventById(const platform::Guid& id) {
    for (const auto& event : EventList) {
        if (event->id == id) return event.get();
    }
    return nullptr;
}

bool AnyEventRunning() { return !EventList.empty(); }

bool AnyEventOnTrack(std::string_view trackName) {
    return std::any_of(EventList.begin(), EventList.end(),
                       [&](const auto& e) { return e->trackName == trackName; });
}

// If the track moved from position 4 to 3, the name check at 4 fails, the search finds 3, and
// later calls hit it directly. When the name isn't found the old position stays, so a later call
// searches again.
data::Track* EventTrack(Event& event) {
    data::Track* track = data::TrackAt(event.trackIndex);
    if (track && track->name == event.trackName) return track;
    const int position = data::FindTrack(event.trackName);
    if (position < 0) return nullptr;
    event.trackIndex = position;
    return data::TrackAt(position);
}

bool IsValidEventLevel(const data::Track& track, int level) {
    // Must come before the casts, which would turn -1 into a huge index.
    if (level == -1) return true;
    return level >= 0 && static_cast<std::size_t>(level) < data::TrackLevelListSize() &&
           static_cast<std::size_t>(level) < track.levelInfo.levels.size();
}

// The validity check comes first because it guards the index into the levels.
bool IsStartableLevel(const data::Track& track, int level) {
    if (!IsValidEventLevel(track, level)) return false;
    return level == -1 || track.levelInfo.levels[static_cast<std::size_t>(level)].timeLimit != 0.0f;
}

}  // namespace kerbo::race
