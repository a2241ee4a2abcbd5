/*
 * Drives the race countdown on a fake clock and checks what the server was asked to do, and when.
 * A test adds a track, makes an event with its racers, calls StartEvent and advances time with
 * RunFor. The calls collect in a shared transcript: Lines returns them with their time in
 * milliseconds, Calls without it. Slots, events and tracks are shared as well, so tests with
 * several rows reset their players before the next row.
 */
#include "race/countdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/slot_reset.h"
#include "race/event.h"
#include "race_fixture.h"

namespace kerbo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using CountdownTest = RaceTest;

TEST_F(CountdownTest, TheCountdownRunsFiveToGoAndHidesAtSixSeconds) {
    const int track = AddTrack(MakeTrack("Foo"));
    race::Event& event = MakeEvent(track, 0, {1, 2});
    race::StartEvent(event);
    EXPECT_TRUE(event.countingDown);
    // Running well past the sixth second shows that nothing repeats after the text is hidden.
    RunFor(10000);

    // No text is set at time 0: the first change is to 4 after one second, and the start signal
    // follows at 5000.
    EXPECT_EQ(Lines("TextDrawSetString 1"),
              (std::vector<std::string>{"1000 TextDrawSetString 1 4", "2000 TextDrawSetString 1 3",
                                        "3000 TextDrawSetString 1 2", "4000 TextDrawSetString 1 1",
                                        "5000 TextDrawSetString 1 ~r~Go! Go! Go!"}));
    std::vector<std::string> sounds;
    // Five ticks for two racers give ten countdown sounds, in racer order within each tick. The
    // start signal at 5000 then has its own sound.
    for (const char* t : {"0 ", "1000 ", "2000 ", "3000 ", "4000 "}) {
        for (const char* p : {"1", "2"})
            sounds.push_back(t + std::string("PlayerPlaySound ") + p + " 1056");
    }
    sounds.push_back("5000 PlayerPlaySound 1 1057");
    sounds.push_back("5000 PlayerPlaySound 2 1057");
    EXPECT_EQ(Lines("PlayerPlaySound"), sounds);
    EXPECT_EQ(Lines("TextDrawHideForPlayer"),
              (std::vector<std::string>{"6000 TextDrawHideForPlayer 1 1",
                                        "6000 TextDrawHideForPlayer 2 1"}));
    EXPECT_EQ(Lines("SendClientMessage"),
              (std::vector<std::string>{
                  "0 SendClientMessage 1 {00EEEE} [赛车] 比赛即将开始, 正在倒计时...",
                  "0 SendClientMessage 2 {00EEEE} [赛车] 比赛即将开始, 正在倒计时..."}));
    EXPECT_FALSE(event.countingDown);
    EXPECT_TRUE(event.started);
    // The start is stamped at the signal, not at StartEvent: 5000 ms at 1,000,000 counts per
    // second is 5,000,000.
    EXPECT_EQ(event.startCounter, 5'000'000);  // microseconds of the fake clock
    EXPECT_EQ(event.counterFrequency, 1'000'000);
}

// Level 0 has a limit of 100 seconds and level -1 has none. Without a limit the clock is set to
// 0.000 but not shown, the profiles count no play and no limit timer is armed. The track's own
// play count rises from 7 to 8 in both rows and is written to its file.
TEST_F(CountdownTest, StartCountsThePlayAndShowsTheClockOfATimedEventOnly) {
    struct Case {
        int level;
        std::vector<std::string> before;  // up to the countdown
        int profilePlays;
        bool timeLimitArmed;
    };
    const Case cases[] = {
        {0,
         {"TextDrawSetString 0 100.000", "TextDrawShowForPlayer 1 0", "GetPlayerName 1",
          "TextDrawShowForPlayer 2 0", "GetPlayerName 2"},
         1,
         true},
        {-1, {"TextDrawSetString 0 0.000"}, 0, false},
    };
    const int track = AddTrack(MakeTrack("Foo"));
    for (const Case& c : cases) {
        FreshTextDraws();
        data::TrackAt(track)->PlayCount = 7;
        Slot(1).PlayCount = Slot(2).PlayCount = 0;
        race::Event& event = MakeEvent(track, c.level, {1, 2});
        race::StartEvent(event);

        std::vector<std::string> before;
        for (const std::string& call : Calls("")) {
            // The first chat line marks the beginning of the countdown, so only the calls before
            // it are compared.
            if (call.rfind("SendClientMessage", 0) == 0) break;
            before.push_back(call);
        }
        EXPECT_EQ(before, c.before) << c.level;
        EXPECT_EQ(data::TrackAt(track)->PlayCount, 8);
        EXPECT_NE(ReadFile("scriptfiles/Kerbo/Tracks/Foo.ini").find("PlayCount=8"),
                  std::string::npos);
        EXPECT_EQ(Slot(1).PlayCount, c.profilePlays);
        EXPECT_EQ(Slot(2).PlayCount, c.profilePlays);
        // Time has to reach the start signal before the limit timer is checked.
        RunFor(5000);
        EXPECT_EQ(event.timeLimitTimer != platform::kNoTimer, c.timeLimitArmed) << c.level;
        // Frees both racers so that the next row can put them into a new event.
        for (int p : {1, 2}) plugin::ResetSlotOfPlayer(p);
    }
}

// StartEvent is repeated at 2500, during the countdown, and at 12500, after the start. A restart
// at 2500 would give a second signal at 7500. One signal, one chat line and one counted play show
// that both repeats were ignored.
TEST_F(CountdownTest, ASecondGoDoesNotStartTheCountdownAgain) {
    race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo")), 0, {1});
    race::StartEvent(event);
    RunFor(2500);
    race::StartEvent(event);
    RunFor(10000);
    race::StartEvent(event);
    EXPECT_EQ(Lines("TextDrawSetString 1 ~r~Go! Go! Go!"),
              std::vector<std::string>{"5000 TextDrawSetString 1 ~r~Go! Go! Go!"});
    EXPECT_EQ(Calls("SendClientMessage").size(), 1u);
    EXPECT_EQ(data::TrackAt(0)->PlayCount, 1);
}

// Player 2 already stands in the checkpoint and gets no new entry event, so the start signal
// itself must credit it, shown as 1/4. Player 1 stands elsewhere and stays at 0.
TEST_F(CountdownTest, APlayerStandingInCheckpointZeroCollectsItAtTheStartSignal) {
    race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo", 4)), -1, {1, 2});
    StandInCheckpoint(2);
    race::StartEvent(event);
    RunFor(6000);
    EXPECT_EQ(Racer(event, 1).checkpoint, 0);
    EXPECT_EQ(Racer(event, 2).checkpoint, 1);
    EXPECT_EQ(Lines("GameTextForPlayer"),
              std::vector<std::string>{"5000 GameTextForPlayer 2 ~y~1/4 1000 1"});
    EXPECT_EQ(Lines("PlayerPlaySound 2 1138"),
              std::vector<std::string>{"5000 PlayerPlaySound 2 1138"});
}

TEST_F(CountdownTest, WhenEveryoneDiesDuringTheCountdownNoTickFollows) {
    race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo")), 0, {1, 2});
    race::StartEvent(event);
    RunFor(2500);
    plugin::ResetSlotOfPlayer(1);
    // Time goes from 2500 to 3500, so just the tick at 3000 falls in between. Player 2 hears it,
    // while player 1's last sound remains the one at 2000.
    RunFor(1000);
    EXPECT_EQ(Lines("PlayerPlaySound 2").back(), "3000 PlayerPlaySound 2 1056");
    EXPECT_EQ(Lines("PlayerPlaySound 1").back(), "2000 PlayerPlaySound 1 1056");
    plugin::ResetSlotOfPlayer(2);
    // Cleared after the reset, so that calls made by the reset itself do not count. From here the
    // event must be gone and no timer left armed.
    transcript.clear();
    RunFor(10000);
    EXPECT_EQ(race::EventCount(), 0);
    EXPECT_THAT(transcript, IsEmpty());
    EXPECT_EQ(host::Timers().Armed(), 0u);
}

// A version 2 track moves the player to interior 5 before the position is set, and links the
// vehicle to it as well. A version 1 track touches no interior. In a vehicle, the vehicle is moved
// instead of the player.
TEST_F(CountdownTest, TeleportPutsThePlayerOrTheVehicleAtCheckpointZero) {
    struct Case {
        int version;
        bool inVehicle;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {2,
         true,
         {"SetPlayerInterior 1 5", "IsPlayerInAnyVehicle 1", "GetPlayerVehicleID 1",
          "LinkVehicleToInterior 12 5", "SetVehiclePos 12 0 0 0"}},
        {2, false, {"SetPlayerInterior 1 5", "IsPlayerInAnyVehicle 1", "SetPlayerPos 1 0 0 0"}},
        {1, true, {"IsPlayerInAnyVehicle 1", "GetPlayerVehicleID 1", "SetVehiclePos 12 0 0 0"}},
        {1, false, {"IsPlayerInAnyVehicle 1", "SetPlayerPos 1 0 0 0"}},
    };
    for (const Case& c : cases) {
        data::Track track = MakeTrack("V" + std::to_string(c.version));
        track.version = c.version;
        race::Event& event = MakeEvent(AddTrack(track), 0, {1});
        // Set first in every row, because a row on foot follows one with a vehicle.
        OnFoot(1);
        if (c.inVehicle) Drive(1, 12);
        race::TeleportToStart(event, 1);
        EXPECT_EQ(Calls(""), c.calls) << c.version << c.inVehicle;
        plugin::ResetSlotOfPlayer(1);
    }
}

}  // namespace
}  // namespace kerbo::testing
