/*
 * Runs races in simulated time and checks the clock of a level's time limit by the host calls the
 * plugin makes. Helpers build a track, start an event on it and move time forward with RunFor; the
 * calls made meanwhile gather in the transcript, which tests clear just before the stretch they
 * judge. Lines gives recorded calls with their time in front, Calls gives them bare. The last test
 * calls the timer handler directly, without an event.
 */
#include "race/time_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/slot_reset.h"
#include "race/countdown.h"
#include "race/event.h"
#include "race/finish.h"
#include "race_fixture.h"

namespace kerbo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TimeLimitTest = RaceTest;

// An event at level 0 whose limit is `limit`, started at t = 5 s; the
// transcript starts at the start signal.
race::Event& StartedEvent(RaceTest& t, float limit, std::vector<int> players) {
    // The limit is set on the track before it is added, so the event finds it at level 0 when its
    // clock starts.
    data::Track track = RaceTest::MakeTrack("Foo");
    track.levelInfo.levels[0].timeLimit = limit;
    race::Event& event = t.MakeEvent(t.AddTrack(track), 0, players);
    race::StartEvent(event);
    // The wait is split at 4999 ms so that the countdown's calls are dropped while those of the
    // start signal at 5000 ms stay in the transcript.
    t.RunFor(4999);
    t.transcript.clear();
    t.RunFor(1);
    return event;
}

// "kerbo reload config" took the event's level away before the start: the
// event runs without a time limit instead of failing everyone.
TEST_F(TimeLimitTest, AnEventWhoseLevelIsGoneAtTheStartRunsWithoutALimit) {
    race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo")), 2, {1, 2});
    // With two levels in the settings the valid ones are 0 and 1, so the event's level 2 no longer
    // exists and becomes -1.
    UseLevels(2);
    race::StartEvent(event);
    RunFor(200000);
    EXPECT_EQ(race::EventCount(), 1);
    EXPECT_EQ(event.level, -1);
    EXPECT_THAT(Lines("TextDrawSetString 0 "), ElementsAre(::testing::HasSubstr("0.000")));
}

TEST_F(TimeLimitTest, TheClockCountsDownInFiveThenOneSecondStepsAndFailsAtZero) {
    struct Case {
        float limit;
        std::vector<std::string> ticks;  // times since the start signal
        int eventsLeft = 0;
    };
    // The list for 100 s is built by rule: 95 left gives "5 95.000", 15 left gives "85 15.000".
    std::vector<std::string> hundred;
    for (int left = 95; left >= 15; left -= 5) {
        hundred.push_back(std::to_string(100 - left) + " " + std::to_string(left) + ".000");
    }
    // From ten down the text turns red and moves each second, from "90 ~r~10.000" to "100
    // ~r~0.000".
    for (int left = 10; left >= 0; --left) {
        hundred.push_back(std::to_string(100 - left) + " ~r~" + std::to_string(left) + ".000");
    }
    const Case cases[] = {
        {100.0f, hundred},
        {12.0f,
         {"5 ~r~7.000", "6 ~r~6.000", "7 ~r~5.000", "8 ~r~4.000", "9 ~r~3.000", "10 ~r~2.000",
          "11 ~r~1.000", "12 ~r~0.000"}},
        {10.0f,
         {"1 ~r~9.000", "2 ~r~8.000", "3 ~r~7.000", "4 ~r~6.000", "5 ~r~5.000", "6 ~r~4.000",
          "7 ~r~3.000", "8 ~r~2.000", "9 ~r~1.000", "10 ~r~0.000"}},
        {20.5f,
         {"5 15.500", "10 10.500", "15 ~r~5.500", "16 ~r~4.500", "17 ~r~3.500", "18 ~r~2.500",
          "19 ~r~1.500", "20 ~r~0.500", "20 ~r~-0.500"}},
        // No limit at that level: the event runs without a time limit instead
        // of failing the whole field one second after the start (last case:
        // the event stays).
        {0.0f, {}, 1},
    };
    for (const Case& c : cases) {
        // The clock is looked up as text draw 0 in every case, so the ids have to begin anew.
        FreshTextDraws();
        StartedEvent(*this, c.limit, {1});
        const long start = static_cast<long>(platform::NowMilliseconds());
        RunFor(200000);
        std::vector<std::string> ticks;
        for (const std::string& line : Lines("TextDrawSetString 0 ")) {
            // stol stops at the blank after the time stamp, and the last word of the line is the
            // text shown.
            const long ms = std::stol(line);
            ticks.push_back(std::to_string((ms - start) / 1000) + " " +
                            line.substr(line.rfind(' ') + 1));
        }
        EXPECT_EQ(ticks, c.ticks) << c.limit;
        EXPECT_EQ(race::EventCount(), c.eventsLeft) << c.limit;
        data::ClearTracks();
    }
}

TEST_F(TimeLimitTest, RunningOutOfTimeFailsEveryoneStillRacingWithTheCorrection) {
    for (int p : {1, 2, 3}) {
        Slot(p).TotalScore = 100;
        Slot(p).RankedScore = 50;
    }
    StartedEvent(*this, 10.0f, {1, 2, 3});
    RunFor(3000);
    plugin::ResetSlotOfPlayer(2);  // died: out of the event, no correction
    // The reset wiped the slot, so a score is put back to show that the correction passes player 2
    // by.
    Slot(2).TotalScore = 100;
    transcript.clear();
    RunFor(7000);

    EXPECT_EQ(race::EventCount(), 0);
    EXPECT_EQ(
        Calls("SendClientMessage"),
        (std::vector<std::string>{
            "SendClientMessage 1 {00EEEE} [赛车] 比赛结束, 挑战失败! 系统对您进行分数修正:-20.",
            "SendClientMessage 3 {00EEEE} [赛车] 比赛结束, 挑战失败! 系统对您进行分数修正:-20."}));
    // The correction of -20 goes to both scores, 100 to 80 and 50 to 30, and the profile is saved
    // with it.
    for (int p : {1, 3}) {
        EXPECT_EQ(Slot(p).TotalScore, 80);
        EXPECT_EQ(Slot(p).RankedScore, 30);
        EXPECT_EQ(race::EventOfPlayer(p), nullptr);
        EXPECT_EQ(PVar(p, "Kerbo_PlayerInEvent"), 0);
        EXPECT_NE(ReadFile("scriptfiles/Kerbo/Players/P" + std::to_string(p) + ".ini")
                      .find("TotalScore=80"),
                  std::string::npos);
    }
    EXPECT_EQ(Slot(2).TotalScore, 100);
    EXPECT_EQ(Calls("TextDrawSetString 2"),
              std::vector<std::string>{"TextDrawSetString 2 ~r~Mission Failed"});
    EXPECT_EQ(Calls("TextDrawShowForPlayer 1 2").size() + Calls("TextDrawShowForPlayer 3 2").size(),
              2u);
    EXPECT_THAT(Calls("TextDrawShowForPlayer 2 "), IsEmpty());

    // The race began at 5000 and failed at 15000; the result text stays for exactly 3000 ms more,
    // to 18000.
    transcript.clear();
    RunFor(2999);
    EXPECT_THAT(Calls("TextDraw"), IsEmpty());
    RunFor(1);
    EXPECT_EQ(Lines("TextDraw"),
              (std::vector<std::string>{"18000 TextDrawHideForAll 2", "18000 TextDrawDestroy 2"}));
}

TEST_F(TimeLimitTest, TheLastFinisherStopsTheClock) {
    race::Event& event = StartedEvent(*this, 10.0f, {1});
    RunFor(3000);
    // Puts the only racer at the last checkpoint, so that reaching it ends the race with 7 s left
    // on the clock.
    Racer(event, 1).checkpoint = 2;
    race::OnRaceCheckpoint(event, 1);
    transcript.clear();
    RunFor(20000);
    EXPECT_THAT(Calls("TextDrawSetString"), IsEmpty());
    EXPECT_THAT(Calls("SendClientMessage"), IsEmpty());
}

TEST_F(TimeLimitTest, TheResultTextOfAFinisherGoesForThemAndWithTheLastOneIsDestroyed) {
    struct Case {
        race::MissionStatsJob job;
        std::vector<std::string> calls;
    };
    // The third number of the job decides whether text draw 7 is destroyed: at 2 it is only hidden
    // for player 3, at 0 it is destroyed after the hiding. kAllPlayers hides it for everyone.
    const Case cases[] = {
        {{7, 3, 2}, {"TextDrawHideForPlayer 3 7"}},
        {{7, 3, 0}, {"TextDrawHideForPlayer 3 7", "TextDrawDestroy 7"}},
        {{7, race::kAllPlayers, 0}, {"TextDrawHideForAll 7", "TextDrawDestroy 7"}},
    };
    for (const Case& c : cases) {
        transcript.clear();
        race::TimerMissionStats(c.job);
        EXPECT_EQ(Calls(""), c.calls);
    }
}

}  // namespace
}  // namespace kerbo::testing
