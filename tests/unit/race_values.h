// Plain values for the race tests that need no script machine: the tracks
// the race tests race, RaceNatives that answer from values and note each
// call as a line ("SendClientMessage 1 {00EEEE} ...", "ReadVehicle 1"), and
// a fixture that races on those natives.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track.h"
#include "data/track_catalogue.h"
#include "data_files_fixture.h"
#include "host/module_state.h"
#include "platform/clock.h"
#include "race/event.h"
#include "race/race_natives.h"
#include "store/store.h"
#include "support/fake_clock.h"

namespace kerbo::testing {

// A track of `checkpoints` checkpoints along the x axis at 100 m steps,
// levels worth 100, 50 and 10 points with limits 100, 60 and 0 seconds.
inline data::Track RaceTrack(const std::string& name, int checkpoints = 3,
                             std::vector<data::TrackObject> objects = {}) {
    data::Track track;
    track.version = 2;
    track.name = name;
    track.Interior = 5;
    track.checkpointCount = static_cast<std::uint32_t>(checkpoints);
    for (int i = 0; i < checkpoints; ++i) {
        track.checkpoints.push_back({100.0f * static_cast<float>(i), 0, 0, 8});
    }
    track.objectCount = static_cast<std::uint32_t>(objects.size());
    track.objects = std::move(objects);
    track.levelInfo.levels = {{100, 100.0f}, {50, 60.0f}, {10, 0.0f}};
    track.levelInfo.FailedScoreFix = -20;
    track.levelInfo.timedLevels = {{60.0f, 1}, {100.0f, 0}};
    return track;
}

// The progress of a player who races in the event.
// Catalogues the track and stores it as an editor save does; its position.
inline int AddStoredTrack(const data::Track& track) {
    data::AppendTrack(track);
    EXPECT_TRUE(store::SaveTrack(track.name, store::TrackChange::kEdited));
    return data::TrackCount() - 1;
}

// Moves the fake clock forward, running every timer of the module's queue
// at its due time.
inline void RunTimersFor(platform::FakeClock& clock, std::int64_t ms) {
    const std::int64_t end = platform::NowMilliseconds() + ms;
    for (std::int64_t due = host::Timers().NextDueMilliseconds(); due != -1 && due <= end;
         due = host::Timers().NextDueMilliseconds()) {
        clock.SetMilliseconds(due);
        host::Timers().Pump();
    }
    clock.SetMilliseconds(end);
}

inline race::Participant& Racer(race::Event& event, int id) {
    race::Participant* racer = race::FindParticipant(event, id);
    EXPECT_NE(racer, nullptr) << id;
    static race::Participant none;
    return racer ? *racer : none;
}
// The event's participants by id, in join order.
inline std::vector<int> Ids(const race::Event& event) {
    std::vector<int> ids;
    for (const race::Participant& p : event.participants) ids.push_back(p.playerid);
    return ids;
}

class FakeRaceNatives final : public race::RaceNatives {
public:
    std::vector<std::string> calls;
    // What ReadVehicle answers per player; a player missing is on foot.
    std::map<int, race::VehicleReading> vehicles;
    std::set<int> inCheckpoint;
    std::map<std::pair<int, std::string>, int> pvars;

    // The calls that start with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }

    std::string PlayerName(int playerid) override {
        Note("PlayerName", playerid);
        return "P" + std::to_string(playerid);
    }
    void SendClientMessage(int playerid, const std::string& text) override {
        Note("SendClientMessage", playerid, text);
    }
    void SendClientMessageToAll(const std::string& text) override {
        calls.push_back("SendClientMessageToAll " + text);
    }
    void GameTextForPlayer(int playerid, const std::string& text) override {
        Note("GameTextForPlayer", playerid, text);
    }
    void PlaySound(int playerid, int sound) override {
        Note("PlaySound", playerid, std::to_string(sound));
    }
    int CreateTextDraw(const race::TextDrawLook& look) override {
        Note("CreateTextDraw", nextTextDraw_, look.text);
        return nextTextDraw_++;
    }
    void ShowTextDraw(int playerid, int textDraw) override {
        Note("ShowTextDraw", playerid, std::to_string(textDraw));
    }
    void HideTextDraw(int playerid, int textDraw) override {
        Note("HideTextDraw", playerid, std::to_string(textDraw));
    }
    void HideTextDrawForAll(int textDraw) override { Note("HideTextDrawForAll", textDraw); }
    void SetTextDrawString(int textDraw, const std::string& text) override {
        Note("SetTextDrawString", textDraw, text);
    }
    void DestroyTextDraw(int textDraw) override { Note("DestroyTextDraw", textDraw); }
    void SetRaceCheckpoint(int playerid, int type, const data::Checkpoint& at,
                           const data::Checkpoint& next) override {
        Note("SetRaceCheckpoint", playerid,
             std::to_string(type) + " " + Number(at.x) + " " + Number(next.x));
    }
    void DisableRaceCheckpoint(int playerid) override { Note("DisableRaceCheckpoint", playerid); }
    bool IsInRaceCheckpoint(int playerid) override { return inCheckpoint.count(playerid) != 0; }
    void PutAtStart(int playerid, const data::Checkpoint& start, std::optional<int>) override {
        Note("PutAtStart", playerid, Number(start.x));
    }
    race::VehicleReading ReadVehicle(int playerid) override {
        Note("ReadVehicle", playerid);
        const auto found = vehicles.find(playerid);
        return found == vehicles.end() ? race::VehicleReading{} : found->second;
    }
    int CreatePlayerObject(int playerid, const data::TrackObject& object) override {
        Note("CreatePlayerObject", playerid, std::to_string(object.modelId));
        return nextObject_++;
    }
    void DestroyPlayerObject(int playerid, int object) override {
        Note("DestroyPlayerObject", playerid, std::to_string(object));
    }
    void SetPVarInt(int playerid, const char* name, int value) override {
        pvars[{playerid, name}] = value;
    }

private:
    void Note(const char* name, int id, const std::string& rest = "") {
        calls.push_back(std::string(name) + " " + std::to_string(id) +
                        (rest.empty() ? "" : " " + rest));
    }
    static std::string Number(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    int nextTextDraw_ = 0;
    int nextObject_ = 1;
};

// Races on FakeRaceNatives: a fresh server directory (the saves are the
// INI store's files), a fake clock driving the module's timer queue, players
// 0..9 with fresh loaded profiles, and no script machine at all.
class FakeNativesRaceTest : public DataFilesTest {
public:
    void SetUp() override {
        DataFilesTest::SetUp();
        UseLevels(3);
        data::settings.playerLevelThresholds = {100, 200, 300};
        platform::SetClockSource(&clock);
        race::UseNatives(&natives);
        for (int id = 0; id < 10; ++id) {
            data::ResetProfileGroup(Slot(id));
            Slot(id).profileLoaded = true;
        }
    }
    void TearDown() override {
        race::UseNatives(nullptr);
        platform::SetClockSource(nullptr);
        DataFilesTest::TearDown();
    }

    static data::PlayerSlot& Slot(int id) {
        return data::PlayerSlotTable[static_cast<std::size_t>(id)];
    }
    int AddTrack(const data::Track& track) { return AddStoredTrack(track); }
    // An event of `players` (the first creates it) started at t = 5 s; the
    // calls noted so far are forgotten.
    race::Event& StartedEvent(int trackIndex, int level, std::vector<int> players) {
        race::Event& event = race::CreateEvent(players.front(), trackIndex, level);
        for (int p : players) race::JoinEvent(event, p);
        race::StartEvent(event);
        RunFor(5000);
        natives.calls.clear();
        return event;
    }
    void RunFor(std::int64_t ms) { RunTimersFor(clock, ms); }

    platform::FakeClock clock;
    FakeRaceNatives natives;
};

}  // namespace kerbo::testing
