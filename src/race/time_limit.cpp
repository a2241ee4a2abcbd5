#include "race/time_limit.h"

#include <memory>

#include "data/player_slot.h"
#include "host/fault_guard.h"
#include "host/module_state.h"
#include "platform/format_text.h"
#include "race/race_natives.h"
#include "race/scoring.h"
#include "store/store.h"

namespace kerbo::race {

namespace {

constexpr float kRedFrom = 10.0f;  // seconds left: one-second steps, in red

// The score correction (the event's track's) for a participant who ran out
// of time.
void FailRacer(int playerid, std::int32_t fix) {
    Natives().SendClientMessage(
        playerid, FormatText("{00EEEE} [赛车] 比赛结束, 挑战失败! 系统对您进行分数修正:%d.", fix));
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    static_cast<data::Career&>(*slot) = ApplyFailedScoreFix(*slot, fix);
    // A failure is logged; the race goes on.
    (void)store::SaveProfile(playerid, Natives().PlayerName(playerid), *slot);
}

}  // namespace

void ArmTimeLimit(Event& event, std::int64_t delayMs) {
    const platform::Guid id = event.id;
    event.timeLimitTimer = host::Timers().Create(delayMs, [id] { TimerTimeLimit(id); });
}

void TimerTimeLimit(const platform::Guid& eventId) {
    Event* found = FindEventById(eventId);
    if (!found) return;
    Event& event = *found;
    host::Timers().Delete(event.timeLimitTimer);
    event.timeLimitTimer = platform::kNoTimer;

    event.timeLeft -= event.timeLeft > kRedFrom ? 5.0f : 1.0f;
    const char* format = event.timeLeft > kRedFrom ? "%.3f" : "~r~%.3f";
    Natives().SetTextDrawString(event.timeText, FormatText(format, event.timeLeft));

    if (event.timeLeft > 0.0f) {
        std::int64_t delayMs = event.timeLeft > kRedFrom ? 5000 : 1000;
        // Under a second left: the failing tick follows at once.
        if (event.timeLeft < 1.0f) delayMs = static_cast<std::int64_t>(event.timeLeft) * 1000;
        ArmTimeLimit(event, delayMs);
        return;
    }

    Natives().SetTextDrawString(event.resultText, "~r~Mission Failed");
    while (!event.participants.empty()) {
        const int playerid = event.participants.front().playerid;
        FailRacer(playerid, event.levelInfo.FailedScoreFix);
        Natives().ShowTextDraw(playerid, event.resultText);
        Natives().DisableRaceCheckpoint(playerid);
        ClearPlayerEvent(playerid);
        RemoveFromEvent(event, playerid);
    }
    ArmMissionStats(event, kAllPlayers, 0);
    EndEvent(event);
}

void TimerMissionStats(const MissionStatsJob& job) {
    if (job.playerid == kAllPlayers) {
        Natives().HideTextDrawForAll(job.textDraw);
        Natives().DestroyTextDraw(job.textDraw);
        return;
    }
    Natives().HideTextDraw(job.playerid, job.textDraw);
    if (job.stillRacing == 0) Natives().DestroyTextDraw(job.textDraw);
}

void ArmMissionStats(Event& event, int playerid, int stillRacing) {
    auto job =
        std::make_shared<MissionStatsJob>(MissionStatsJob{event.resultText, playerid, stillRacing});
    event.resultJob = job;
    // The job lives in the timer's callback: released when it has run or
    // when the queue drops it.
    event.resultTimer = host::Timers().Create(kResultTextDelayMs, [job] {
        host::RunGuarded(host::kMissionStatsGuard, job->playerid, [&job] {
            TimerMissionStats(*job);
            return 0;
        });
    });
}

}  // namespace kerbo::race
