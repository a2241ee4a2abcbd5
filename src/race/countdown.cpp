#include "race/countdown.h"

#include <optional>

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "host/module_state.h"
#include "platform/clock.h"
#include "platform/format_text.h"
#include "race/finish.h"
#include "race/race_natives.h"
#include "race/scoring.h"
#include "race/time_limit.h"
#include "store/store.h"

namespace kerbo::race {

namespace {

constexpr int kCountdownSound = 1056;
constexpr int kStartSound = 1057;
constexpr std::int64_t kCountdownStepMs = 1000;

void ArmCountdown(Event& event) {
    // The callback captures a copy of the id; a captured reference would dangle once the event is
    // freed.
    const platform::Guid id = event.id;
    event.countdownTimer = host::Timers().Create(kCountdownStepMs, [id] { CountdownTick(id); });
}

void DeleteCountdownTimer(Event& event) {
    host::Timers().Delete(event.countdownTimer);
    event.countdownTimer = platform::kNoTimer;
}

}  // namespace

void StartEvent(Event& event) {
    // A second "/r go" must not arm a second countdown.
    if (event.countingDown || event.started) return;
    data::Track* track = EventTrack(event);
    if (track) {
        event.levelInfo = track->levelInfo;  // what the race scores with
        data::AddSaturating(track->PlayCount, 1);
        (void)store::SaveTrack(track->name, store::TrackChange::kPlayed);  // a failure is logged
    }

    // A level that left the settings or the track (a reload) or has no
    // limit: the event runs without a time limit rather than failing all.
    if (event.level != -1 && !(track && IsStartableLevel(*track, event.level))) {
        event.level = -1;
        for (const Participant& racer : event.participants) {
            Natives().HideTextDraw(racer.playerid, event.timeText);
        }
    }
    const bool timed = event.level != -1;
    if (timed) {
        event.timeLeft = track->levelInfo.levels[static_cast<std::size_t>(event.level)].timeLimit;
    } else {
        event.timeLeft = 0.0f;
    }
    Natives().SetTextDrawString(event.timeText, FormatText("%.3f", event.timeLeft));

    if (timed) {
        for (const Participant& racer : event.participants) {
            const int playerid = racer.playerid;
            Natives().ShowTextDraw(playerid, event.timeText);
            if (data::IsPlayerSlotId(playerid)) {
                data::PlayerSlot& slot = data::PlayerSlotTable[static_cast<std::size_t>(playerid)];
                data::AddSaturating(slot.PlayCount, 1);
                // A failure is logged; the race goes on.
                (void)store::SaveProfile(playerid, Natives().PlayerName(playerid), slot);
            }
        }
    }
    BeginCountdown(event);
}

void BeginCountdown(Event& event) {
    RaceNatives& natives = Natives();
    for (const Participant& racer : event.participants) {
        natives.SendClientMessage(racer.playerid, "{00EEEE} [赛车] 比赛即将开始, 正在倒计时...");
        natives.ShowTextDraw(racer.playerid, event.countdownText);
        natives.PlaySound(racer.playerid, kCountdownSound);
    }
    event.countingDown = true;
    event.countdownValue = 4;
    ArmCountdown(event);
}

void CountdownTick(const platform::Guid& eventId) {
    Event* found = FindEventById(eventId);
    if (!found) return;
    Event& event = *found;
    DeleteCountdownTimer(event);

    if (event.started) {  // one second after the start signal
        for (const Participant& racer : event.participants) {
            Natives().HideTextDraw(racer.playerid, event.countdownText);
        }
        return;
    }
    if (event.countdownValue == 0) {  // the start signal
        event.countingDown = false;
        event.started = true;
        Natives().SetTextDrawString(event.countdownText, "~r~Go! Go! Go!");
        for (const Participant& racer : event.participants) {
            Natives().PlaySound(racer.playerid, kStartSound);
        }
        ArmCountdown(event);
        StartRace(event);  // may destroy the event
        return;
    }
    Natives().SetTextDrawString(event.countdownText, FormatText("%d", event.countdownValue));
    for (const Participant& racer : event.participants) {
        Natives().PlaySound(racer.playerid, kCountdownSound);
    }
    ArmCountdown(event);
    --event.countdownValue;
}

void StartRace(Event& event) {
    const platform::Guid id = event.id;
    // By position, re-reading the count: a pick-up may take a player out.
    for (std::size_t i = 0; i < event.participants.size(); ++i) {
        const int playerid = event.participants[i].playerid;
        if (!Natives().IsInRaceCheckpoint(playerid)) continue;
        OnRaceCheckpoint(event, playerid);
        if (!FindEventById(id)) return;
    }
    if (event.level != -1) ArmTimeLimit(event, event.timeLeft > 10.0f ? 5000 : 1000);
    // The race clock starts last.
    event.counterFrequency = platform::CounterFrequency();
    event.startCounter = platform::CounterNow();
}

void TeleportToStart(Event& event, int playerid) {
    if (event.checkpoints.empty()) return;
    // The interior is the track's; one that left the catalogue has none known.
    const data::Track* track = EventTrack(event);
    const bool withInterior = track != nullptr && track->version >= 2;
    Natives().PutAtStart(playerid, event.checkpoints[0],
                         withInterior ? std::optional<int>(track->Interior) : std::nullopt);
}

}  // namespace kerbo::race
