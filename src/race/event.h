// One race instance and the ordered list of live events. An event holds its
// track by catalogue position (and by name, to notice a catalogue change)
// and owns three global text draws and its pending timers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/track.h"
#include "platform/guid.h"
#include "platform/timer_queue.h"

namespace kerbo::race {

struct MissionStatsJob;

// A racer in an event and their own progress in it; per-racer race state
// (laps, split times) belongs here.
struct Participant {
    int playerid = 0;
    std::int32_t checkpoint = 0;  // index of the checkpoint the racer makes for

    bool operator==(const Participant&) const = default;
};

struct Event {
    int creator = 0;                        // never changes, even after the creator leaves
    std::vector<Participant> participants;  // join order, the creator first
    int trackIndex = 0;                     // catalogue position
    int level = -1;                         // track level index; -1 = no time limit
    platform::Guid id;
    std::int64_t startCounter = 0;  // clock counter at the start signal
    int finishedCount = 0;
    bool countingDown = false;
    bool started = false;  // set at the start signal, never reset
    int countdownText = 0;
    int timeText = 0;
    int resultText = 0;
    platform::TimerId countdownTimer = platform::kNoTimer;
    platform::TimerId timeLimitTimer = platform::kNoTimer;
    platform::TimerId resultTimer = platform::kNoTimer;  // last result-text timer
    int countdownValue = 0;                              // next number the countdown shows
    float timeLeft = 0.0f;                               // seconds; 0 without a level
    std::int64_t counterFrequency = 0;

    // The track's name at creation: a position that no longer names it is
    // looked up again by name (see EventTrack).
    std::string trackName;
    // The track's checkpoints at creation: the event races these, so a save
    // of the track that moves or drops checkpoints never leads a racer past
    // the end. Results still go to the track by name.
    std::vector<data::Checkpoint> checkpoints;
    // The track's levels (scores, failed-score fix) at creation, taken again
    // at the start: a race scores as it was started, and a track that left
    // the catalogue meanwhile (a reload after its file went, another
    // server's rename) still has its racers finish.
    data::LevelInfo levelInfo;
    // Set once the console was told that the event's results are dropped.
    bool toldTrackGone = false;
    // The last result-text job while it is pending. Whoever destroys the
    // result text draw is decided through it (see DestroyEvent).
    std::weak_ptr<MissionStatsJob> resultJob;
};

// Live events in creation order; the list owns them. Module state of the
// race layer, emptied by the module reset (plugin/module_reset.cpp).
extern std::vector<std::unique_ptr<Event>> EventList;

// Lists a new event for `creator` (who is not yet a participant: the caller
// runs JoinEvent next) with its three text draws; it keeps the track's
// checkpoints and levels.
Event& CreateEvent(int creator, int trackIndex, int level);
// Adds a player who is in no event to an event that has not started; the
// caller runs TeleportToStart next.
void JoinEvent(Event& event, int playerid);
// Takes the player's own race state out of the event. Leaves the slot's
// event, "Kerbo_PlayerInEvent" and an emptied event to the caller.
void RemoveFromEvent(Event& event, int playerid);
// Unlists and frees the event; its pending timers never fire afterwards.
void DestroyEvent(Event& event);
// Takes every participant out and destroys the event (time-limit failure).
void EndEvent(Event& event);

// The slot's event becomes none and "Kerbo_PlayerInEvent" 0: the step every
// path that takes a player out does besides RemoveFromEvent.
void ClearPlayerEvent(int playerid);

// The step of a connect or disconnect reset: takes the player out of their
// event, destroying it when nobody is left. "Kerbo_PlayerInEvent" is left to
// the slot reset.
void LeaveEventOnReset(int playerid);
// Forgets every event without a native call (module reset).
void ResetEvents();

// Lookups. Positions count from 0 in creation order.
Event* EventOfPlayer(int playerid);
// The player's entry among the event's participants, or nullptr.
Participant* FindParticipant(Event& event, int playerid);
bool IsParticipant(const Event& event, int playerid);
Event* EventAt(int position);
int EventCount();
Event* FindEventById(const platform::Guid& id);

// True while any event is listed: the track catalogue must then not be
// reloaded (events hold catalogue positions).
bool AnyEventRunning();
// True while a listed event races the named track.
bool AnyEventOnTrack(std::string_view trackName);

// The event's track: the catalogue entry at its position while that still
// carries the event's track name, else the entry of that name (the position
// is updated), else nullptr (the track left the catalogue: the event races
// on with what it kept, and its results go nowhere).
data::Track* EventTrack(Event& event);

// -1 (no time limit) or a level the settings name and the track defines.
bool IsValidEventLevel(const data::Track& track, int level);
// A valid level an event can run at: -1, or one with a time limit (a limit
// of 0 would fail the whole field one second after the start).
bool IsStartableLevel(const data::Track& track, int level);

// Countdown and start (countdown.h).
void StartEvent(Event& event);
void TeleportToStart(Event& event, int playerid);

// Checkpoint progress and finish (finish.h).
void OnRaceCheckpoint(Event& event, int playerid);

}  // namespace kerbo::race
