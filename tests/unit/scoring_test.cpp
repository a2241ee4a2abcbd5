#include "race/scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/profile_file.h"
#include "data/track_file.h"
#include "plugin/slot_reset.h"
#include "plugin/store_wiring.h"
#include "race/event.h"
#include "race_fixture.h"
#include "store/store.h"

namespace kerbo::testing {
namespace {

using ::testing::ElementsAre;

using ScoringTest = RaceTest;

// A time entered into the top list, stored as the finish stores it: with the
// track it entered.
bool EnterTopList(race::Event& event, int playerid, const std::string& name, float time) {
    if (!race::InsertTopEntry(event, playerid, name, time)) return false;
    const data::Track* track = data::TrackAt(event.trackIndex);
    store::RecordFinish({track->name, name, time, 0, 0, 0.0f, event.level, track});
    return true;
}

TEST_F(ScoringTest, RatingsAreAveragesRoundedTowardMinusInfinity) {
    struct Case {
        int score;
        std::vector<std::int32_t> finishes;
        int rating;
    };
    const Case cases[] = {
        {100, {1, 0, 0}, 100},
        {200, {1, 1, 0}, 100},
        {250, {1, 0, 1}, 125},
        {-50, {0, 0, 0}, -50},
        {-5, {1, 1, 0}, -3},
        {-7, {1, 1, 1}, -3},
        {7, {1, 1, 1}, 2},
        {0, {}, 0},
        {30, {1, 1, 1, 5}, 10},  // past the level count
        {2147483647, {0, 0, 0}, 2147483647},
    };
    for (const Case& c : cases) {
        data::PlayerSlot slot;
        slot.TotalScore = c.score;
        slot.TrackTotalRanks = c.finishes;
        slot.RankedScore = c.score;
        slot.TrackRankedRanks = c.finishes;
        EXPECT_EQ(race::rating(slot), c.rating) << c.score;
        EXPECT_EQ(race::rankRating(slot), c.rating) << c.score;
    }
}

TEST_F(ScoringTest, PlayerLevelsFollowTheThresholds) {
    struct Case {
        std::vector<std::int32_t> thresholds;
        int rating;
        int level;
    };
    const Case cases[] = {
        {{100, 200, 300}, 99, 0},
        {{100, 200, 300}, 100, 1},
        {{100, 200, 300}, 150, 1},
        {{100, 200, 300}, 200, 2},
        {{100, 200, 300}, 300, 3},
        {{100, 200, 300}, 999, 3},
        {{100, 200, 300}, -5, 0},
        {{}, 500, 0},
        {{0}, 0, 1},
    };
    for (const Case& c : cases) {
        data::settings.playerLevelThresholds = c.thresholds;
        EXPECT_EQ(race::PlayerLevelFor(c.rating), c.level) << c.rating;
    }
}

TEST_F(ScoringTest, AFinishTimeIsWorthTheLevelWithTheSmallestLimitItBeats) {
    data::Track track = MakeTrack("Foo");
    track.levelInfo.timedLevels = {{60.0f, 1}, {100.0f, 0}, {200.0f, 2}};
    const std::pair<float, int> cases[] = {{30.0f, 1},  {59.999f, 1}, {60.0f, 0},
                                           {150.0f, 2}, {200.0f, 2},  {500.0f, 2}};
    for (const auto& [time, level] : cases) {
        EXPECT_EQ(race::LevelForTime(track, time), level) << time;
    }
    track.levelInfo.timedLevels.clear();
    EXPECT_EQ(race::LevelForTime(track, 30.0f), 0);
}

TEST_F(ScoringTest, ATimeEntersTheTopTenBelowEveryEqualTime) {
    data::Track full = MakeTrack("Full");
    for (int i = 0; i < data::kTopListSize; ++i) full.topList[i].time = 10.0f * (i + 1);
    for (int place = 0; place < data::kTopListSize; ++place) {
        EXPECT_EQ(race::TopListPlace(full, 10.0f * place + 5.0f), place) << place;
    }
    struct Case {
        float time;
        int place;
    };
    const Case fullCases[] = {{10.0f, 1}, {40.0f, 4}, {90.0f, 9}, {100.0f, -1}, {150.0f, -1}};
    for (const Case& c : fullCases) EXPECT_EQ(race::TopListPlace(full, c.time), c.place) << c.time;

    data::Track sparse = MakeTrack("Sparse");  // two entries, eight empty places
    sparse.topList[0].time = 10.0f;
    sparse.topList[1].time = 20.0f;
    const Case sparseCases[] = {{5.0f, 0}, {15.0f, 1}, {20.0f, 2}, {1.0e9f, 2}};
    for (const Case& c : sparseCases) {
        EXPECT_EQ(race::TopListPlace(sparse, c.time), c.place) << c.time;
    }
    EXPECT_EQ(race::TopListPlace(MakeTrack("Empty"), 99.0f), 0);
}

TEST_F(ScoringTest, InsertingShiftsThePlacesDownAndStoresTheFinishersVehicle) {
    struct Case {
        bool inVehicle;
        int model;
        float health;
    };
    // On foot the vehicle is 0: its model is the server's answer, the health 0.0.
    const Case cases[] = {{true, 411, 875.5f}, {false, 0, 0.0f}};
    for (const Case& c : cases) {
        data::Track track = MakeTrack("Foo");
        for (int i = 0; i < data::kTopListSize; ++i) {
            track.topList[i] = {"N" + std::to_string(i + 1), 10.0f * (i + 1), 400, 1000.0f, 0};
        }
        race::Event& event = MakeEvent(AddTrack(track), -1, {1});
        OnFoot(1);
        if (c.inVehicle) Drive(1, 12, 411, 875.5f);
        EnterTopList(event, 1, "P1", 30.0f);

        const auto& list = data::TrackAt(event.trackIndex)->topList;
        std::vector<std::string> names;
        for (const data::TopEntry& e : list) names.push_back(e.name);
        EXPECT_THAT(names, ElementsAre("N1", "N2", "N3", "P1", "N4", "N5", "N6", "N7", "N8", "N9"));
        EXPECT_FLOAT_EQ(list[3].time, 30.0f);
        EXPECT_EQ(list[3].level, -1);
        EXPECT_EQ(list[3].vehicleModel, c.model);
        EXPECT_FLOAT_EQ(list[3].vehicleHealth, c.health);
        EXPECT_FLOAT_EQ(list[9].time, 90.0f);
        EXPECT_EQ(Slot(1).TopRanks, 1);
        EXPECT_THAT(Calls("SendClientMessageToAll"),
                    ElementsAre("SendClientMessageToAll {00EEEE} [赛车] 恭喜 P1 登上了 Foo 排行榜, "
                                "在排行榜上的位置: No.4"));
        const std::string file = ReadFile("scriptfiles/Kerbo/Tracks/Foo.ini");
        EXPECT_NE(file.find("4=P1,30.000," + std::to_string(c.model) +
                            (c.inVehicle ? ",875.500,-1" : ",0.000,-1")),
                  std::string::npos);
        EXPECT_NE(file.find("10=N9,90.000,400,1000.000,0"), std::string::npos);

        transcript.clear();
        EnterTopList(event, 1, "P1", 90.0f);  // equal to place 10
        EXPECT_EQ(data::TrackAt(event.trackIndex)->topList[9].name, "N9");
        EXPECT_EQ(Slot(1).TopRanks, 1);
        EXPECT_TRUE(Calls("").empty());
        plugin::ResetSlotOfPlayer(1);
        data::ClearTracks();
    }
}

// The server's floats are outside input: a vehicle health that is NaN is
// stored as 0.0, an infinite one arrives as the largest float; either way
// the top list holds a finite number and its file reads back.
TEST_F(ScoringTest, AVehicleHealthThatIsNoFiniteNumberIsStoredFinite) {
    for (float health :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo")), -1, {1});
        OnFoot(1);
        Drive(1, 12, 411, health);
        EnterTopList(event, 1, "P1", 30.0f);
        const float stored = data::TrackAt(event.trackIndex)->topList[0].vehicleHealth;
        EXPECT_TRUE(std::isfinite(stored)) << health;
        if (std::isnan(health)) {
            EXPECT_EQ(stored, 0.0f);
        }
        data::Track reread;
        ASSERT_TRUE(data::ReadTrackFile("scriptfiles/Kerbo/Tracks/Foo.ini", reread)) << health;
        EXPECT_EQ(reread.topList[0].vehicleHealth, stored) << health;
        plugin::ResetSlotOfPlayer(1);
        data::ClearTracks();
    }
}

TEST_F(ScoringTest, TheFirstAndASecondSlowerFinishScoreAsTheRulesSay) {
    race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo")), 0, {1});
    race::AwardScore(1, event, true, race::FindEventInfoEntry(1, "Foo"), 50.0f);
    race::AwardScore(1, event, false, race::FindEventInfoEntry(1, "Foo"), 60.0f);
    EXPECT_EQ(Calls("SendClientMessage 1"),
              (std::vector<std::string>{
                  "SendClientMessage 1 {00EEEE} [赛车] 比赛结束, 挑战成功! 您获得分数:100, "
                  "当前评定值: 100, 等级: 1",
                  "SendClientMessage 1 {00EEEE} [赛车] 恭喜您打破了您原有的记录, 您获得 Rank "
                  "分数:100, 当前 Rank 评定值:100, Rank 等级: 1",
                  "SendClientMessage 1 {00EEEE} [赛车] 比赛结束, 挑战成功! 您获得分数:100, "
                  "当前评定值: 100, 等级: 1",
              }));
    const data::PlayerSlot& slot = Slot(1);
    EXPECT_EQ(slot.TotalScore, 200);
    EXPECT_EQ(slot.RankedScore, 100);
    EXPECT_THAT(slot.TrackTotalRanks, ElementsAre(2, 0, 0));
    EXPECT_THAT(slot.TrackRankedRanks, ElementsAre(1, 0, 0));
    ASSERT_EQ(slot.EventInfo.size(), 1u);
    EXPECT_FLOAT_EQ(slot.EventInfo[0].bestTime, 50.0f);
}

TEST_F(ScoringTest, AFinishCountsAtALevelTheProfileHadNoCounterFor) {
    race::Event& event = MakeEvent(AddTrack(MakeTrack("Foo")), 2, {1});
    Slot(1).TrackTotalRanks = {4, 0};  // read while the settings had two levels
    Slot(1).TrackRankedRanks = {0, 0};
    race::AwardScore(1, event, true, -1, 5.0f);
    EXPECT_THAT(Slot(1).TrackTotalRanks, ElementsAre(4, 0, 1));
    EXPECT_THAT(Slot(1).TrackRankedRanks, ElementsAre(0, 0, 1));
    EXPECT_EQ(race::rating(1), 2);  // 10 points over five finishes
    EXPECT_TRUE(plugin::SaveProfileOf(1));
    EXPECT_NE(ReadFile("scriptfiles/Kerbo/Players/P1.ini").find("TrackTotalRanks=4,0,1"),
              std::string::npos);
}

TEST_F(ScoringTest, BestTimesAreFoundByExactNameFirstEntryFirst) {
    Slot(1).EventInfo = {{"foo", 1.0f}, {"Foo", 2.0f}, {"Foo", 3.0f}};
    EXPECT_EQ(race::FindEventInfoEntry(1, "Foo"), 1);
    EXPECT_EQ(race::FindEventInfoEntry(1, "FOO"), -1);
    race::RecordPersonalBest(1, 1, "Foo", 1.5f);
    race::RecordPersonalBest(1, -1, "Bar", 4.0f);
    EXPECT_FLOAT_EQ(Slot(1).EventInfo[1].bestTime, 1.5f);
    EXPECT_EQ(Slot(1).EventInfo.back().track, "Bar");
    EXPECT_EQ(race::FindEventInfoEntry(600, "Foo"), -1);
}

}  // namespace
}  // namespace kerbo::testing
