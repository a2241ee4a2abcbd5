#include "race/finish.h"

#include <algorithm>

#include "data/player_slot.h"
#include "data/profile_file.h"
#include "host/log.h"
#include "host/module_state.h"
#include "host/natives.h"
#include "platform/clock.h"
#include "platform/format_text.h"
#include "race/scoring.h"
#include "race/time_limit.h"
#include "store/store.h"

namespace kerbo::race {

namespace {

constexpr int kCheckpointSound = 1138;
constexpr int kFinishSound = 1139;
constexpr int kOrdinaryCheckpoint = 0;
constexpr int kFinishCheckpoint = 1;

void PassCheckpoint(int playerid, data::PlayerSlot& slot, const Event& event, int count) {
    natives::PlaySoundAtPlayer(playerid, kCheckpointSound);
    const int i = ++slot.checkpointIndex;
    const data::Checkpoint& target = event.checkpoints[static_cast<std::size_t>(i)];
    if (i == count - 1) {
        natives::SetPlayerRaceCheckpoint(playerid, kFinishCheckpoint, target.x, target.y, target.z,
                                         target.x, target.y, target.z, target.size);
    } else {
        const data::Checkpoint& next = event.checkpoints[static_cast<std::size_t>(i) + 1];
        natives::SetPlayerRaceCheckpoint(playerid, kOrdinaryCheckpoint, target.x, target.y,
                                         target.z, next.x, next.y, next.z, target.size);
    }
    natives::GameTextForPlayer(playerid, FormatText("~y~%d/%d", i, count).c_str());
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

void Finish(Event& event, int playerid, data::PlayerSlot& slot) {
    // The clock is read first: the saves below wait for the disk, and that
    // wait is not the player's.
    event.counterScratch = platform::CounterNow();
    const std::int64_t ms =
        RaceTimeMilliseconds(event.startCounter, event.counterScratch, event.counterFrequency);
    const float time = SecondsOfMilliseconds(ms);
    data::AddSaturating(slot.FinishedCount, 1);

    const std::string name = natives::PlayerName(playerid);
    const std::string trackName = event.trackName;
    // The results go to the track of that name while there is one.
    const bool trackThere = EventTrack(event) != nullptr;
    ++event.finishedCount;
    natives::SendClientMessageToAll(
        FormatText("{00EEEE} [赛车] %s 完成了比赛 %s, 用时: %.3fs, 小组排名第%d位.", name.c_str(),
                   trackName.c_str(), time, event.finishedCount)
            .c_str());
    natives::PlaySoundAtPlayer(playerid, kFinishSound);

    const int entry = FindEventInfoEntry(playerid, trackName);
    const bool record =
        trackThere &&
        (entry == -1 || slot.EventInfo[static_cast<std::size_t>(entry)].bestTime > time);
    if (event.level != -1) {
        AwardScore(playerid, event, record, entry, time);
        natives::TextDrawShowForPlayer(playerid, event.resultText);
        const int others =
            static_cast<int>(std::count_if(event.participants.begin(), event.participants.end(),
                                           [&](int p) { return p != playerid; }));
        ArmMissionStats(event, playerid, others);
    } else if (record) {
        natives::SendClientMessage(playerid, "{00EEEE} [赛车] 恭喜您打破了您原有的记录.");
        RecordPersonalBest(playerid, entry, trackName, time);
    }
    if (trackThere) {
        const bool entered = InsertTopEntry(event, playerid, name, time);
        const FinishVehicle vehicle = VehicleAtFinish(playerid);
        store::RecordFinish({trackName, name, time, ms, vehicle.model, vehicle.health, event.level,
                             entered ? EventTrack(event) : nullptr});
    } else {
        TellTrackGone(event);
    }
    // One save of everything the finish changed in the profile (finish
    // count, scores, record, top ranks): the same final file as a save
    // after each step, a quarter of the disk waits. A failure is logged; the
    // race goes on.
    (void)store::SaveProfile(playerid, natives::PlayerName(playerid), slot);

    RemoveFromEvent(event, playerid);
    ClearPlayerEvent(playerid);
    if (event.participants.empty()) {
        host::Timers().Delete(event.timeLimitTimer);
        event.timeLimitTimer = platform::kNoTimer;
        DestroyEvent(event);
    }
}

}  // namespace

std::int64_t RaceTimeMilliseconds(std::int64_t startCounter, std::int64_t now,
                                  std::int64_t frequency) {
    const std::int64_t ticksPerMs = frequency / 1000;
    return ticksPerMs > 0 ? (now - startCounter) / ticksPerMs : 0;
}

float SecondsOfMilliseconds(std::int64_t ms) {
    return static_cast<float>(static_cast<double>(ms) / 1000.0);
}

float RaceTimeSeconds(std::int64_t startCounter, std::int64_t now, std::int64_t frequency) {
    return SecondsOfMilliseconds(RaceTimeMilliseconds(startCounter, now, frequency));
}

void OnRaceCheckpoint(Event& event, int playerid) {
    if (!data::IsPlayerSlotId(playerid)) return;
    data::PlayerSlot& slot = data::PlayerSlotTable[static_cast<std::size_t>(playerid)];
    // The race runs on the checkpoints the event kept, with or without its track.
    const int count = static_cast<int>(event.checkpoints.size());
    if (count < 2) return;
    slot.checkpointIndex = std::clamp(slot.checkpointIndex, 0, count - 1);
    if (slot.checkpointIndex != count - 1) {
        PassCheckpoint(playerid, slot, event, count);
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
        natives::SendClientMessage(playerid, "{00EEEE} [赛车] 比赛尚未开始, 请做好准备!");
    }
}

}  // namespace kerbo::race
