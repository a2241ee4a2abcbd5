/*
 * Tests what happens when a racer reaches a checkpoint, above all the last one: the messages,
 * score and rank, personal record, top list, result text and saved files. Typically a test builds
 * a track and an event, runs the clock past the countdown, puts the racer at the last checkpoint
 * and calls OnRaceCheckpoint. It then compares the recorded server calls, the player's slot and
 * the files. Slots, tracks, events and timers outlive a single race, so the loops that race once
 * per table row clean up after each row. The first fixture goes through the server's script
 * natives, the second through plain fakes.
 */
#include "race/finish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/track_file.h"
#include "plugin/slot_reset.h"
#include "race/countdown.h"
#include "race/event.h"
#include "race_fixture.h"
#include "race_values.h"

namespace kerbo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using FinishTest = RaceTest;

// An event of `players` on a track of `checkpoints`, started at t = 5 s.
race::Event& Started(RaceTest& t, int checkpoints, int level, std::vector<int> players) {
    race::Event& event =
        t.MakeEvent(t.AddTrack(RaceTest::MakeTrack("Foo", checkpoints)), level, players);
    // The order matters: five seconds take the event past its countdown, and only then is the
    // transcript emptied, so a test sees no call of the countdown's. Race times in the tests count
    // from this moment, so RunFor(12345) after it gives a time of 12.345 s.
    race::StartEvent(event);
    t.RunFor(5000);
    t.transcript.clear();
    return event;
}

TEST_F(FinishTest, EachPickUpShowsTheNextCheckpointAndTheProgress) {
    struct Case {
        int checkpoints;
        std::vector<std::string> calls;  // one pick-up after another
    };
    // Checkpoint i lies at x = 100 * i. With three of them the first pick-up shows the one at 100
    // with 200 as the one after it, under type 0. The second shows 200, which has none after it,
    // so it is sent as its own successor under type 1.
    const Case cases[] = {
        {2, {"SetPlayerRaceCheckpoint 1 1 100 0 0 100 0 0 8", "GameTextForPlayer 1 ~y~1/2 1000 1"}},
        {3,
         {"SetPlayerRaceCheckpoint 1 0 100 0 0 200 0 0 8", "GameTextForPlayer 1 ~y~1/3 1000 1",
          "SetPlayerRaceCheckpoint 1 1 200 0 0 200 0 0 8", "GameTextForPlayer 1 ~y~2/3 1000 1"}},
    };
    for (const Case& c : cases) {
        race::Event& event = Started(*this, c.checkpoints, -1, {1, 2});
        // One pick-up fewer than there are checkpoints: one more would be the finish, which
        // removes the racer and makes other calls.
        for (int i = 1; i < c.checkpoints; ++i) race::OnRaceCheckpoint(event, 1);
        std::vector<std::string> calls;
        // The two kinds of call go into one list because their order is part of the expectation:
        // the new checkpoint first, then the progress text.
        for (const std::string& call : Calls("")) {
            if (call.rfind("SetPlayerRaceCheckpoint", 0) == 0 || call.rfind("GameText", 0) == 0) {
                calls.push_back(call);
            }
        }
        EXPECT_EQ(calls, c.calls) << c.checkpoints;
        // Sound 1138 belongs to a pick-up on the way; the finish plays 1139 instead, as the next
        // test expects.
        EXPECT_EQ(Calls("PlayerPlaySound 1 1138").size(),
                  static_cast<std::size_t>(c.checkpoints - 1));
        EXPECT_EQ(Racer(event, 1).checkpoint, c.checkpoints - 1);
        // Both players must leave before the tracks go, as the next row adds "Foo" again and puts
        // the same two players into a new event.
        plugin::ResetSlotOfPlayer(1);
        plugin::ResetSlotOfPlayer(2);
        data::ClearTracks();
    }
}

TEST_F(FinishTest, AFinishRunsTheWholeSequenceInOrder) {
    race::Event& event = Started(*this, 2, 0, {1, 2});
    // Index 1 is the last of two checkpoints, so the next call is the finish without a pick-up
    // before it. Player 2 stays in the race, which keeps the event alive for the checks below.
    Racer(event, 1).checkpoint = 1;
    Drive(1, 12, 411, 875.5f);
    RunFor(12345);
    race::OnRaceCheckpoint(event, 1);

    // The order is fixed: the finish to all, then score and rank to the racer alone, then the
    // place on the top list to all again. The rank line is there because a first finish has no
    // earlier time to beat.
    EXPECT_EQ(Calls("Send"), (std::vector<std::string>{
                                 "SendClientMessageToAll {00EEEE} [赛车] P1 完成了比赛 Foo, 用时: "
                                 "12.345s, 小组排名第1位.",
                                 "SendClientMessage 1 {00EEEE} [赛车] 比赛结束, 挑战成功! "
                                 "您获得分数:100, 当前评定值: 100, 等级: 1",
                                 "SendClientMessage 1 {00EEEE} [赛车] 恭喜您打破了您原有的记录, "
                                 "您获得 Rank 分数:100, 当前 Rank 评定值:100, Rank 等级: 1",
                                 "SendClientMessageToAll {00EEEE} [赛车] 恭喜 P1 登上了 Foo "
                                 "排行榜, 在排行榜上的位置: No.1",
                             }));
    EXPECT_THAT(Calls("PlayerPlaySound"), ElementsAre("PlayerPlaySound 1 1139"));
    EXPECT_THAT(Calls("TextDrawShowForPlayer"), ElementsAre("TextDrawShowForPlayer 1 2"));

    const data::PlayerSlot& slot = Slot(1);
    EXPECT_EQ(slot.FinishedCount, 1);
    EXPECT_EQ(slot.TotalScore, 100);
    EXPECT_EQ(slot.RankedScore, 100);
    EXPECT_EQ(slot.TopRanks, 1);
    EXPECT_THAT(slot.TrackTotalRanks, ElementsAre(1, 0, 0));
    EXPECT_THAT(slot.TrackRankedRanks, ElementsAre(1, 0, 0));
    ASSERT_EQ(slot.EventInfo.size(), 1u);
    EXPECT_EQ(slot.EventInfo[0].track, "Foo");
    EXPECT_FLOAT_EQ(slot.EventInfo[0].bestTime, 12.345f);
    // The finisher is out of the event at once, both in the lookup and in the player variable,
    // while the event goes on with player 2 and remembers that one racer has finished.
    EXPECT_EQ(race::EventOfPlayer(1), nullptr);
    EXPECT_EQ(PVar(1, "Kerbo_PlayerInEvent"), 0);
    EXPECT_THAT(Ids(event), ElementsAre(2));
    EXPECT_EQ(event.finishedCount, 1);

    // No save is asked for here: the finish itself must have written the profile and the track.
    const std::string profile = ReadFile("scriptfiles/Kerbo/Players/P1.ini");
    for (const char* line : {"FinishedCount=1", "TotalScore=100", "RankedScore=100", "TopRanks=1",
                             "Data=Foo,12.345"}) {
        EXPECT_NE(profile.find(line), std::string::npos) << line;
    }
    // The fields of a top list line are name, time, vehicle model, vehicle health and the event's
    // level, here 0.
    EXPECT_NE(ReadFile("scriptfiles/Kerbo/Tracks/Foo.ini").find("1=P1,12.345,411,875.500,0"),
              std::string::npos);
}

TEST_F(FinishTest, ThreeFinishersGetTheirPlacesAndTheResultTextGoesAfterTheLast) {
    race::Event& event = Started(*this, 2, 0, {1, 2, 3});
    for (int p : {1, 2, 3}) Racer(event, p).checkpoint = 1;
    // The order of arrival differs from the order of the player numbers, so a place taken from the
    // number or from the position in the event would be caught.
    for (int p : {3, 1, 2}) {
        RunFor(1000);
        race::OnRaceCheckpoint(event, p);
    }
    // Long enough for each hide timer to fire: the last finisher's text goes three seconds after
    // the finish, at 11000.
    RunFor(10000);

    std::vector<std::string> places;
    for (const std::string& call : Calls("SendClientMessageToAll")) {
        if (call.find("完成了比赛") != std::string::npos)
            places.push_back(call.substr(call.find(" P") + 1));
    }
    EXPECT_EQ(places,
              (std::vector<std::string>{"P3 完成了比赛 Foo, 用时: 1.000s, 小组排名第1位.",
                                        "P1 完成了比赛 Foo, 用时: 2.000s, 小组排名第2位.",
                                        "P2 完成了比赛 Foo, 用时: 3.000s, 小组排名第3位."}));
    std::vector<std::string> result;
    for (const std::string& line : transcript) {
        // Keeps the calls whose last argument is text draw 2. The length is checked first because
        // size() - 2 would wrap around on a shorter line. The transcript is read directly since
        // its lines begin with the time, which Calls leaves out.
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " 2") == 0 &&
            line.find("TextDraw") != std::string::npos) {
            result.push_back(line);
        }
    }
    // Each finisher sees the text for three seconds of their own, for example 6000 to 9000 for
    // player 3. It is one text draw for all, so it may be destroyed only after the last of them
    // has had it hidden.
    EXPECT_EQ(result, (std::vector<std::string>{
                          "6000 TextDrawShowForPlayer 3 2", "7000 TextDrawShowForPlayer 1 2",
                          "8000 TextDrawShowForPlayer 2 2", "9000 TextDrawHideForPlayer 3 2",
                          "10000 TextDrawHideForPlayer 1 2", "11000 TextDrawHideForPlayer 2 2",
                          "11000 TextDrawDestroy 2"}));
    EXPECT_EQ(race::EventCount(), 0);
}

TEST_F(FinishTest, OnlyAStrictlyBetterTimeIsAPersonalRecord) {
    struct Case {
        int level;
        bool hasEntry;
        float stored;
        std::vector<std::string> messages;  // to the player
        float best;
    };
    const std::string score =
        "SendClientMessage 1 {00EEEE} [赛车] 比赛结束, 挑战成功! 您获得分数:100, 当前评定值: 100, "
        "等级: 1";
    const std::string rank =
        "SendClientMessage 1 {00EEEE} [赛车] 恭喜您打破了您原有的记录, 您获得 Rank 分数:100, 当前 "
        "Rank 评定值:100, Rank 等级: 1";
    const std::string untimed = "SendClientMessage 1 {00EEEE} [赛车] 恭喜您打破了您原有的记录.";
    // The race always takes 10.0 s. A stored 10.5 is beaten and replaced; an equal 10.0 or a
    // better 9.0 stays and brings no record message. At level -1 there is no score, so a missed
    // record there leaves the player without a message.
    const Case cases[] = {
        {0, false, 0.0f, {score, rank}, 10.0f}, {0, true, 10.5f, {score, rank}, 10.0f},
        {0, true, 10.0f, {score}, 10.0f},       {0, true, 9.0f, {score}, 9.0f},
        {-1, false, 0.0f, {untimed}, 10.0f},    {-1, true, 10.5f, {untimed}, 10.0f},
        {-1, true, 10.0f, {}, 10.0f},
    };
    for (const Case& c : cases) {
        race::Event& event = Started(*this, 2, c.level, {1});
        // Another track's entry comes first, so the record has to be found by the track's name.
        // Foo is last with or without a stored entry, which lets back() below serve both.
        if (c.hasEntry) Slot(1).EventInfo = {{"Other", 1.0f}, {"Foo", c.stored}};
        Racer(event, 1).checkpoint = 1;
        RunFor(10000);
        race::OnRaceCheckpoint(event, 1);
        EXPECT_EQ(Calls("SendClientMessage 1"), c.messages) << c.level << " " << c.stored;
        EXPECT_FLOAT_EQ(Slot(1).EventInfo.back().bestTime, c.best);
        // A beaten record is replaced in its place: two entries stay two. Only a player without an
        // entry for the track gets a new one.
        EXPECT_EQ(Slot(1).EventInfo.size(), c.hasEntry ? 2u : 1u);
        EXPECT_EQ(Calls("TextDrawShowForPlayer 1").size(), c.level == -1 ? 0u : 1u);
        EXPECT_EQ(Slot(1).TotalScore, c.level == -1 ? 0 : 100);
        plugin::ResetSlotOfPlayer(1);
        data::ClearTracks();
        // A timed finish leaves a timer that hides the result text three seconds later; it must
        // not fire in the next row's race.
        host::Timers().Clear();
    }
}

TEST_F(FinishTest, TheCheckpointCallbackReachesOnlyAStartedEvent) {
    struct Case {
        const char* state;
        std::int64_t after;  // ms since "/r go"; -1: no "/r go"
        std::vector<std::string> calls;
    };
    // The callback gives 1 in each state; what differs is what the player is told. Before the
    // start they are asked to wait, during the countdown nothing is said, and after it the
    // callback counts as a pick-up.
    const Case cases[] = {
        {"waiting", -1, {"SendClientMessage 1 {00EEEE} [赛车] 比赛尚未开始, 请做好准备!"}},
        {"counting down", 2000, {}},
        {"started", 5000, {"GameTextForPlayer 1 ~y~1/3 1000 1"}},
    };
    // This track has three checkpoints, so the first pick-up shows 1/3 and is not yet a finish.
    const int track = AddTrack(MakeTrack("Foo"));
    for (const Case& c : cases) {
        race::Event& event = MakeEvent(track, -1, {1});
        if (c.after >= 0) {
            race::StartEvent(event);
            RunFor(c.after);
        }
        // Drops what the countdown sent, so that only the callback's own calls are compared.
        transcript.clear();
        EXPECT_EQ(server->Callback("n_OnPlayerEnterRaceCheckpoint", {1}), 1);
        std::vector<std::string> calls;
        for (const std::string& call : Calls("")) {
            if (call.rfind("Send", 0) == 0 || call.rfind("GameText", 0) == 0) calls.push_back(call);
        }
        EXPECT_EQ(calls, c.calls) << c.state;
        plugin::ResetSlotOfPlayer(1);
        host::Timers().Clear();
    }
    transcript.clear();
    EXPECT_EQ(server->Callback("n_OnPlayerEnterRaceCheckpoint", {1}), 1);  // in no event
    EXPECT_THAT(transcript, IsEmpty());
}

// Counters come from files, which may hold any 32-bit value: they stop at
// the limit instead of overflowing.
TEST_F(FinishTest, PlayAndFinishCountersStopAtTheirLimit) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo", 2)), 0, {1});
    // The counters are filled before the start, so that both the start and the finish run with
    // them at 2147483647. One more would overflow a signed 32-bit number.
    data::TrackAt(0)->PlayCount = kMax;
    Slot(1).PlayCount = kMax;
    Slot(1).FinishedCount = kMax;
    race::StartEvent(event);
    RunFor(5000);
    Racer(event, 1).checkpoint = 1;
    race::OnRaceCheckpoint(event, 1);
    EXPECT_EQ(data::TrackAt(0)->PlayCount, kMax);
    EXPECT_EQ(Slot(1).PlayCount, kMax);
    EXPECT_EQ(Slot(1).FinishedCount, kMax);
    EXPECT_NE(ReadFile("scriptfiles/Kerbo/Players/P1.ini").find("FinishedCount=2147483647"),
              std::string::npos);
}

TEST_F(FinishTest, RaceTimeIsWholeMillisecondsSinceTheStartSignal) {
    struct Case {
        std::int64_t start, now, frequency;
        float seconds;
    };
    // The time is cut, not rounded: 1,999,999 ticks at a million a second are 1999 whole
    // milliseconds, not 2000. The second row subtracts its start: 17,345,000 - 5,000,000 ticks
    // give 12.345 s. The fourth is a race of a million seconds, to show that large tick counts
    // keep their value. In the last, 999 ticks a second make no whole tick per millisecond, and
    // the expected time is 0.
    const Case cases[] = {
        {0, 1'999'999, 1'000'000, 1.999f},
        {5'000'000, 17'345'000, 1'000'000, 12.345f},
        {1'000, 12'345'678'901 + 1'000, 1'000'000'000, 12.345f},
        {0, 10'000'000'000'000, 10'000'000, 1'000'000.0f},
        {0, 500, 999, 0.0f},  // a clock slower than a millisecond
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(
            race::SecondsOfMilliseconds(race::RaceTimeMilliseconds(c.start, c.now, c.frequency)),
            c.seconds)
            << c.now;
    }
}

}  // namespace
}  // namespace kerbo::testing

namespace kerbo::testing {
namespace {

TEST_F(FinishTest, AnEventRacesTheCheckpointsItStartedWith) {
    race::Event& event = Started(*this, 4, -1, {1});
    race::OnRaceCheckpoint(event, 1);  // at the second of four
    // A save shortens the track to two checkpoints and moves them.
    data::Track& track = *data::TrackAt(0);
    // The racer now stands at index 1, which is the last checkpoint of the shortened track. Were
    // the event to read the live track, the next pick-up would already be the finish; instead the
    // old positions at 200 and 300 and the count of four must appear.
    track.checkpoints = {{5, 5, 5, 8}, {6, 6, 6, 8}};
    track.checkpointCount = 2;
    transcript.clear();
    race::OnRaceCheckpoint(event, 1);
    race::OnRaceCheckpoint(event, 1);
    EXPECT_THAT(Calls("SetPlayerRaceCheckpoint"),
                ElementsAre("SetPlayerRaceCheckpoint 1 0 200 0 0 300 0 0 8",
                            "SetPlayerRaceCheckpoint 1 1 300 0 0 300 0 0 8"));
    EXPECT_THAT(Calls("GameText"), ElementsAre("GameTextForPlayer 1 ~y~2/4 1000 1",
                                               "GameTextForPlayer 1 ~y~3/4 1000 1"));
    race::OnRaceCheckpoint(event, 1);
    EXPECT_EQ(Calls("SendClientMessageToAll").size(), 2u);  // the finish and the top list
    // Only the course is held fast by the event: the finish still enters its time in the track as
    // it is now.
    EXPECT_EQ(data::TrackAt(0)->topList[0].name, "P1");
}

}  // namespace
}  // namespace kerbo::testing

namespace kerbo::testing {
namespace {

// The top list through a whole finish on the server's natives: the place,
// the finisher's vehicle as the server tells it, the rank and the track's
// file; the vehicle is asked for once.
TEST_F(FinishTest, AFinishIntoTheTopListStoresTheFinishersVehicle) {
    struct Case {
        bool inVehicle;
        std::int64_t ms;  // since the start signal
        int place;        // 1-based; 0: not entered
        int model;
        float health;
    };
    // On foot the vehicle is 0: its model is the server's answer, the health 0.0.
    const Case cases[] = {
        {true, 30000, 4, 411, 875.5f},
        {false, 30000, 4, 0, 0.0f},
        {true, 100000, 0, 411, 875.5f},  // equal to place 10
    };
    for (const Case& c : cases) {
        race::Event& event = Started(*this, 2, -1, {1});
        data::Track& track = *data::TrackAt(0);
        // The times are 10, 20 and so on up to 100 seconds, which fills the list: whoever enters
        // pushes N10 out.
        for (int i = 0; i < data::kTopListSize; ++i) {
            track.topList[i] = {"N" + std::to_string(i + 1), 10.0f * (i + 1), 400, 1000.0f, 0};
        }
        // Takes the player out of the vehicle an earlier row may have left them in, before this
        // row decides on one.
        OnFoot(1);
        if (c.inVehicle) Drive(1, 12, 411, 875.5f);
        Racer(event, 1).checkpoint = 1;
        RunFor(c.ms);
        transcript.clear();
        race::OnRaceCheckpoint(event, 1);

        const auto& list = data::TrackAt(0)->topList;
        std::vector<std::string> names;
        for (const data::TopEntry& e : list) names.push_back(e.name);
        const std::vector<std::string> toAll = Calls("SendClientMessageToAll");
        const std::string file = ReadFile("scriptfiles/Kerbo/Tracks/Foo.ini");
        // The vehicle is asked for once even if the finish does not reach the list, and the model
        // and health are asked for on foot too.
        EXPECT_EQ(Calls("GetPlayerVehicleID").size(), 1u) << c.ms;
        EXPECT_EQ(Calls("GetVehicleModel").size(), 1u) << c.ms;
        EXPECT_EQ(Calls("GetVehicleHealth").size(), 1u) << c.ms;
        if (c.place == 0) {
            EXPECT_EQ(file.find("P1"), std::string::npos);  // the track is not saved
            EXPECT_THAT(names,
                        ElementsAre("N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10"));
            EXPECT_EQ(Slot(1).TopRanks, 0);
            EXPECT_EQ(toAll.size(), 1u);  // the finish alone
        } else {
            EXPECT_THAT(names,
                        ElementsAre("N1", "N2", "N3", "P1", "N4", "N5", "N6", "N7", "N8", "N9"));
            EXPECT_FLOAT_EQ(list[3].time, 30.0f);
            EXPECT_EQ(list[3].level, -1);
            EXPECT_EQ(list[3].vehicleModel, c.model);
            EXPECT_FLOAT_EQ(list[3].vehicleHealth, c.health);
            // N9 moved from ninth to tenth place with its time intact.
            EXPECT_FLOAT_EQ(list[9].time, 90.0f);
            EXPECT_NE(file.find("10=N9,90.000,400,1000.000,0"), std::string::npos);
            EXPECT_EQ(Slot(1).TopRanks, 1);
            // The message about the top list comes after the one about the finish, so it is the
            // last to all.
            EXPECT_EQ(toAll.back(),
                      "SendClientMessageToAll {00EEEE} [赛车] 恭喜 P1 登上了 Foo 排行榜, "
                      "在排行榜上的位置: No.4");
            EXPECT_NE(file.find("4=P1,30.000," + std::to_string(c.model) +
                                (c.inVehicle ? ",875.500,-1" : ",0.000,-1")),
                      std::string::npos);
        }
        plugin::ResetSlotOfPlayer(1);
        data::ClearTracks();
        host::Timers().Clear();
    }
}

// The server's floats are outside input: a vehicle health that is NaN is
// stored as 0.0, an infinite one arrives as the largest float; either way
// the top list holds a finite number and its file reads back.
TEST_F(FinishTest, AVehicleHealthThatIsNoFiniteNumberIsStoredFinite) {
    for (float health :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        race::Event& event = Started(*this, 2, -1, {1});
        OnFoot(1);
        Drive(1, 12, 411, health);
        Racer(event, 1).checkpoint = 1;
        RunFor(30000);
        race::OnRaceCheckpoint(event, 1);
        const float stored = data::TrackAt(0)->topList[0].vehicleHealth;
        EXPECT_TRUE(std::isfinite(stored)) << health;
        // Only NaN has a fixed result here. For the infinities the test asks that the stored value
        // is finite and survives the file.
        if (std::isnan(health)) {
            EXPECT_EQ(stored, 0.0f);
        }
        data::Track reread;
        ASSERT_TRUE(data::ReadTrackFile("scriptfiles/Kerbo/Tracks/Foo.ini", reread)) << health;
        // Exact equality is fair: 0.0 and the largest float are whole numbers, so writing them
        // with three decimals loses nothing.
        EXPECT_EQ(reread.topList[0].vehicleHealth, stored) << health;
        plugin::ResetSlotOfPlayer(1);
        data::ClearTracks();
        host::Timers().Clear();
    }
}

// The finish on plain natives: no script machine, no world.
using FinishOnValuesTest = FakeNativesRaceTest;

TEST_F(FinishOnValuesTest, TheFinishAsksForTheVehicleOnceAndStoresWhatItSays) {
    struct Case {
        const char* name;
        int level;
        bool topListFull;  // of faster times: the finish does not enter
        bool trackGone;
        std::size_t readings;
    };
    // The number of readings depends on the track alone: one while it exists, whether or not the
    // finish enters the list, and none once it is gone.
    const Case cases[] = {
        {"untimed, into the top list", -1, false, false, 1},
        {"timed, into the top list", 0, false, false, 1},
        {"timed, not into the top list", 0, true, false, 1},
        {"the track gone", 0, false, true, 0},
    };
    for (const Case& c : cases) {
        data::Track track = RaceTrack("Foo", 2);
        if (c.topListFull) {
            // With ten times of 1.0 s, a finish after 12.345 s finds no place.
            for (auto& entry : track.topList) entry = {"Fast", 1.0f, 400, 1000.0f, 0};
        }
        race::Event& event = StartedEvent(AddTrack(track), c.level, {1, 2});
        natives.vehicles[1] = {411, 875.5f, true};
        // The track goes after the start, so the finish meets an event whose track no longer
        // exists.
        if (c.trackGone) data::ClearTracks();
        Racer(event, 1).checkpoint = 1;
        RunFor(12345);
        race::OnRaceCheckpoint(event, 1);

        EXPECT_EQ(natives.Calls("ReadVehicle").size(), c.readings) << c.name;
        const data::Track* kept = data::TrackAt(0);
        // Without the track `kept` is null, so the entry is read only in the rows where the finish
        // went into the list.
        if (c.readings == 1 && !c.topListFull) {
            ASSERT_NE(kept, nullptr) << c.name;
            EXPECT_EQ(kept->topList[0].name, "P1") << c.name;
            EXPECT_EQ(kept->topList[0].vehicleModel, 411) << c.name;
            EXPECT_FLOAT_EQ(kept->topList[0].vehicleHealth, 875.5f) << c.name;
            EXPECT_EQ(kept->topList[0].level, c.level) << c.name;
            EXPECT_NE(ReadFile("scriptfiles/Kerbo/Tracks/Foo.ini").find("1=P1,12.345,411,875.500"),
                      std::string::npos)
                << c.name;
        }
        EXPECT_EQ(Slot(1).FinishedCount, 1) << c.name;
        EXPECT_EQ(Slot(1).TopRanks, c.readings == 1 && !c.topListFull ? 1 : 0) << c.name;
        // A personal record needs the track, but not a place on its list: the third row gets one,
        // the last does not. The finish itself is counted and the profile saved in all four.
        EXPECT_EQ(Slot(1).EventInfo.size(), c.trackGone ? 0u : 1u) << c.name;
        EXPECT_EQ(race::EventOfPlayer(1), nullptr) << c.name;
        EXPECT_EQ(Ids(event), std::vector<int>{2}) << c.name;
        EXPECT_NE(ReadFile("scriptfiles/Kerbo/Players/P1.ini").find("FinishedCount=1"),
                  std::string::npos)
            << c.name;
        race::ResetEvents();
        data::ClearTracks();
        host::Timers().Clear();
        natives.calls.clear();
        // Each row expects FinishedCount to be 1, so the player's counters have to start from zero
        // again. The mark that the profile is loaded is then set by hand.
        data::ResetProfileGroup(Slot(1));
        Slot(1).profileLoaded = true;
    }
}

TEST_F(FinishOnValuesTest, AFirstAndASecondSlowerFinishTellTheScoresAsTheRulesSay) {
    // Both races use the same track, so the second is measured against the record of the first.
    const int track = AddTrack(RaceTrack("Foo", 2));
    std::vector<std::string> told;
    for (std::int64_t ms : {50000, 60000}) {
        race::Event& event = StartedEvent(track, 0, {1});
        Racer(event, 1).checkpoint = 1;
        RunFor(ms);
        race::OnRaceCheckpoint(event, 1);
        // Calls are gathered after each race. The list below holds two messages from the first and
        // one from the second, so it relies on StartedEvent beginning with an empty record.
        for (const std::string& call : natives.Calls("SendClientMessage 1")) told.push_back(call);
    }
    EXPECT_EQ(told, (std::vector<std::string>{
                        "SendClientMessage 1 {00EEEE} [赛车] 比赛结束, 挑战成功! 您获得分数:100, "
                        "当前评定值: 100, 等级: 1",
                        "SendClientMessage 1 {00EEEE} [赛车] 恭喜您打破了您原有的记录, 您获得 Rank "
                        "分数:100, 当前 Rank 评定值:100, Rank 等级: 1",
                        "SendClientMessage 1 {00EEEE} [赛车] 比赛结束, 挑战成功! 您获得分数:100, "
                        "当前评定值: 100, 等级: 1",
                    }));
    const data::PlayerSlot& slot = Slot(1);
    // Each finish adds to the total, 100 + 100 = 200, but only one that beats the record adds to
    // the ranked score. The rank counters follow the same split: 2 against 1.
    EXPECT_EQ(slot.TotalScore, 200);
    EXPECT_EQ(slot.RankedScore, 100);
    EXPECT_THAT(slot.TrackTotalRanks, ElementsAre(2, 0, 0));
    EXPECT_THAT(slot.TrackRankedRanks, ElementsAre(1, 0, 0));
    ASSERT_EQ(slot.EventInfo.size(), 1u);
    // The slower 60 s leave the stored 50 s alone, in the slot and in the file.
    EXPECT_FLOAT_EQ(slot.EventInfo[0].bestTime, 50.0f);
    const std::string profile = ReadFile("scriptfiles/Kerbo/Players/P1.ini");
    for (const char* line :
         {"FinishedCount=2", "TotalScore=200", "RankedScore=100", "Data=Foo,50"}) {
        EXPECT_NE(profile.find(line), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace kerbo::testing
