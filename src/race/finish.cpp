#include "race/finish.h"

#include <algorithm>
#include <optional>
#include <string>

#include "data/player_slot.h"
#include "data/settings.h"
#include "host/log.h"
#include "host/module_state.h"
#include "platform/clock.h"
#include "platform/format_text.h"
#include "race/race_natives.h"
#include "race/scoring.h"
#include "race/time_limit.h"
#include "store/store.h"

namespace kerbo::race {

namespace {

constexpr int kCheckpointSound = 1138;
constexpr int kFinishSound = 1139;
constexpr int kOrdinaryCheckpoint = 0;
constexpr int kFinishCheckpoint = 1;

void PassCheckpoint(Participant& racer, const Event& event, int count) {
    const int playerid = racer.playerid;
    // The progress moves before any native call: `racer` lives in the
    // participant list, which a call's consequences may change.
    const int i = ++racer.checkpoint;
    RaceNatives& natives = Natives();
    natives.PlaySound(playerid, kCheckpointSound);
    const data::Checkpoint& target = event.checkpoints[static_cast<std::size_t>(i)];
    if (i == count - 1) {
        natives.SetRaceCheckpoint(playerid, kFinishCheckpoint, target, target);
    } else {
        natives.SetRaceCheckpoint(playerid, kOrdinaryCheckpoint, target,
                                  event.checkpoints[static_cast<std::size_t>(i) + 1]);
    }
    natives.GameTextForPlayer(playerid, FormatText("~y~%d/%d", i, count));
}

// A track that left the catalogue mid-race takes no results; the console
// hears of it once per event.
void TellTrackGone(Event& event) {
    if (event.toldTrackGone) return;
    event.toldTrackGone = true;
    host::Log(
        "    > Kerbo: The track \"%s\" of a race under way is no longer there, the race's "
        "results are not recorded.",
        event.trackName.c_str());
}

// The score messages of a timed finish.
void TellScore(RaceNatives& natives, int playerid, const FinishOutcome& outcome) {
    if (outcome.scoredLevel < 0) return;
    natives.SendClientMessage(
        playerid,
        FormatText("{00EEEE} [赛车] 比赛结束, 挑战成功! 您获得分数:%d, 当前评定值: %d, 等级: %d",
                   outcome.levelScore, outcome.rating, outcome.playerLevel));
    if (!outcome.personalRecord) return;
    natives.SendClientMessage(
        playerid,
        FormatText("{00EEEE} [赛车] 恭喜您打破了您原有的记录, 您获得 Rank 分数:%d, 当前 Rank "
                   "评定值:%d, Rank 等级: %d",
                   outcome.levelScore, outcome.rankRating, outcome.rankLevel));
}

void Finish(Event& event, int playerid, data::PlayerSlot& slot) {
    // The clock is read first: the saves below wait for the disk, and that
    // wait is not the player's.
    const std::int64_t now = platform::CounterNow();
    const std::int64_t ms = RaceTimeMilliseconds(event.startCounter, now, event.counterFrequency);
    const float time = SecondsOfMilliseconds(ms);

    RaceNatives& natives = Natives();
    const std::string name = natives.PlayerName(playerid);
    const std::string trackName = event.trackName;
    // The results go to the track of that name while there is one.
    data::Track* track = EventTrack(event);
    ++event.finishedCount;
    natives.SendClientMessageToAll(
        FormatText("{00EEEE} [赛车] %s 完成了比赛 %s, 用时: %.3fs, 小组排名第%d位.", name.c_str(),
                   trackName.c_str(), time, event.finishedCount));
    natives.PlaySound(playerid, kFinishSound);

    const FinishOutcome outcome =
        ScoreFinish(slot, {trackName, event.levelInfo, event.level, track, time}, data::settings);
    static_cast<data::Career&>(slot) = ApplyOutcome(slot, outcome, trackName, time);
    if (event.level != -1) {
        TellScore(natives, playerid, outcome);
        natives.ShowTextDraw(playerid, event.resultText);
        const int others = static_cast<int>(
            std::count_if(event.participants.begin(), event.participants.end(),
                          [&](const Participant& p) { return p.playerid != playerid; }));
        ArmMissionStats(event, playerid, others);
    } else if (outcome.personalRecord) {
        natives.SendClientMessage(playerid, "{00EEEE} [赛车] 恭喜您打破了您原有的记录.");
    }

    std::optional<store::FinishRecord> record;
    const bool entered = track != nullptr && outcome.topListPlace >= 0;
    if (track != nullptr) {
        if (entered) {
            natives.SendClientMessageToAll(
                FormatText("{00EEEE} [赛车] 恭喜 %s 登上了 %s 排行榜, 在排行榜上的位置: No.%d",
                           name.c_str(), track->name.c_str(), outcome.topListPlace + 1));
        }
        // One reading serves the top list and the record of the finish.
        const FinishVehicle vehicle = FinishVehicleOf(natives.ReadVehicle(playerid));
        if (entered) {
            EnterTopList(*track, outcome.topListPlace,
                         {name, time, vehicle.model, vehicle.health, event.level});
        }
        record = store::FinishRecord{
            trackName,     name,           time,        ms,
            vehicle.model, vehicle.health, event.level, entered ? track : nullptr};
    } else {
        TellTrackGone(event);
    }
    StoreFinish(playerid, name, record ? &*record : nullptr);

    RemoveFromEvent(event, playerid);
    ClearPlayerEvent(playerid);
    if (event.participants.empty()) {
        host::Timers().Delete(event.timeLimitTimer);
        event.timeLimitTimer = platform::kNoTimer;
        DestroyEvent(event);
    }
}

}  // namespace

void StoreFinish(int playerid, std::string_view playerName, const store::FinishRecord* finish) {
    // Failures are logged; the race goes on. The finish comes first: a store
    // that keeps a finish and its career as one change joins them.
    if (finish != nullptr) store::RecordFinish(*finish);
    // One save of everything the finish changed in the profile (finish
    // count, scores, record, top ranks): the same final file as a save
    // after each step, a quarter of the disk waits.
    if (const data::PlayerSlot* slot = data::SlotOfPlayer(playerid)) {
        (void)store::SaveProfile(playerid, playerName, *slot);
    }
}

std::int64_t RaceTimeMilliseconds(std::int64_t startCounter, std::int64_t now,
                                  std::int64_t frequency) {
    // Whole ticks per millisecond: at a frequency of 10,000,000 this is 10,000, and a difference
    // of 612,345,678 ticks gives 61,234 ms, the rest being cut off. A frequency below 1000,
    // including an unset 0, gives 0 here and a race time of 0 instead of a division by zero.
    const std::int64_t ticksPerMs = frequency / 1000;
    return ticksPerMs > 0 ? (now - startCounter) / ticksPerMs : 0;
}

float SecondsOfMilliseconds(std::int64_t ms) {
    // The division is done in double and rounded to float once: 61,234 ms becomes about 61.234
    // seconds.
    return static_cast<float>(static_cast<double>(ms) / 1000.0);
}

void OnRaceCheckpoint(Event& event, int playerid) {
    if (!data::IsPlayerSlotId(playerid)) return;
    data::PlayerSlot& slot = data::PlayerSlotTable[static_cast<std::size_t>(playerid)];
    Participant* racer = FindParticipant(event, playerid);
    if (racer == nullptr) return;
    // The race runs on the checkpoints the event kept, with or without its track.
    const int count = static_cast<int>(event.checkpoints.size());
    if (count < 2) return;
    racer->checkpoint = std::clamp(racer->checkpoint, 0, count - 1);
    if (racer->checkpoint != count - 1) {
        PassCheckpoint(*racer, event, count);
    } else {
        Finish(event, playerid, slot);
    }
}

void OnPlayerEnterRaceCheckpoint(int playerid) {
    Event* event = EventOfPlayer(playerid);
    if (event == nullptr) return;
    if (event->started) {
        OnRaceCheckpoint(*event, playerid);
    } else if (!event->countingDown) {
        Natives().SendClientMessage(playerid, "{00EEEE} [赛车] 比赛尚未开始, 请做好准备!");
    }
}

}  // namespace kerbo::race
