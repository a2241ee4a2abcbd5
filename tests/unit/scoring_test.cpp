// Scoring on plain values: careers, tracks and settings as the tests make
// them, no script machine and no module state.
#include "race/scoring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/player_slot.h"
#include "data/profile_file.h"
#include "data_files_fixture.h"
#include "race_values.h"
#include "store/store.h"

namespace kerbo::testing {
namespace {

using ::testing::ElementsAre;

data::Settings ThreeLevels() {
    data::Settings settings;
    settings.trackLevelCount = 3;
    settings.trackLevelNames = {"L0", "L1", "L2"};
    settings.playerLevelThresholds = {100, 200, 300};
    return settings;
}

data::Career FreshCareer() {
    data::Career career;
    career.TrackTotalRanks = {0, 0, 0};
    career.TrackRankedRanks = {0, 0, 0};
    return career;
}

TEST(Scoring, RatingsAreAveragesRoundedTowardMinusInfinity) {
    struct Case {
        int score;
        std::vector<std::int32_t> finishes;
        int rating;
    };
    // The score is divided by the finishes summed over the known levels and rounded down, not
    // toward zero: -5 over 2 is -2.5 and gives -3, where C++ integer division would give -2. With
    // no finishes the score stands as it is, so -50 stays -50 and nothing is divided by zero. A
    // fourth counter lies beyond the three levels and is left out: 30 over 1+1+1 gives 10.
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
    const data::Settings settings = ThreeLevels();
    for (const Case& c : cases) {
        data::Career career;
        career.TotalScore = c.score;
        career.TrackTotalRanks = c.finishes;
        career.RankedScore = c.score;
        career.TrackRankedRanks = c.finishes;
        EXPECT_EQ(race::rating(career, settings), c.rating) << c.score;
        EXPECT_EQ(race::rankRating(career, settings), c.rating) << c.score;
    }
}

TEST(Scoring, PlayerLevelsFollowTheThresholds) {
    struct Case {
        std::vector<std::int32_t> thresholds;
        int rating;
        int level;
    };
    // The level is the number of thresholds reached, with equality counting: 99 gives 0, 100 gives
    // 1, 200 gives 2. Going past the last threshold adds nothing, so 999 stays at 3, and an empty
    // list gives 0 even for 500.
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
        data::Settings settings;
        settings.playerLevelThresholds = c.thresholds;
        EXPECT_EQ(race::PlayerLevelFor(c.rating, settings), c.level) << c.rating;
    }
}

TEST(Scoring, AFinishTimeIsWorthTheLevelWithTheSmallestLimitItBeats) {
    data::Track track = RaceTrack("Foo");
    // The level numbers do not rise with the limits, so returning an entry's index instead of its
    // level would fail at 30.0 (index 0, level 1). A limit must be beaten strictly: 60.0 misses
    // the 60 limit and falls to the 100 one, level 0. 200.0 and 500.0 beat no limit and still get
    // level 2, that of the largest limit.
    track.levelInfo.timedLevels = {{60.0f, 1}, {100.0f, 0}, {200.0f, 2}};
    const std::pair<float, int> cases[] = {{30.0f, 1},  {59.999f, 1}, {60.0f, 0},
                                           {150.0f, 2}, {200.0f, 2},  {500.0f, 2}};
    for (const auto& [time, level] : cases) {
        EXPECT_EQ(race::LevelForTime(track, time), level) << time;
    }
    track.levelInfo.timedLevels.clear();
    EXPECT_EQ(race::LevelForTime(track, 30.0f), 0);
}

TEST(Scoring, ATimeEntersTheTopTenBelowEveryEqualTime) {
    data::Track full = RaceTrack("Full");
    for (int i = 0; i < data::kTopListSize; ++i) full.topList[i].time = 10.0f * (i + 1);
    // The entries run from 10 to 100, so 10 * place + 5 falls between two neighbours: 5 gets place
    // 0, 25 gets 2 and 95 gets 9, the last.
    for (int place = 0; place < data::kTopListSize; ++place) {
        EXPECT_EQ(race::TopListPlace(full, 10.0f * place + 5.0f), place) << place;
    }
    struct Case {
        float time;
        int place;
    };
    // An equal time goes below the one already there: 40.0 matches index 3 and gets 4. 100.0
    // matches the last entry, below which there is no place, so it gets -1 like the slower 150.0.
    const Case fullCases[] = {{10.0f, 1}, {40.0f, 4}, {90.0f, 9}, {100.0f, -1}, {150.0f, -1}};
    for (const Case& c : fullCases) EXPECT_EQ(race::TopListPlace(full, c.time), c.place) << c.time;

    data::Track sparse = RaceTrack("Sparse");  // two entries, eight empty places
    sparse.topList[0].time = 10.0f;
    sparse.topList[1].time = 20.0f;
    const Case sparseCases[] = {{5.0f, 0}, {15.0f, 1}, {20.0f, 2}, {1.0e9f, 2}};
    for (const Case& c : sparseCases) {
        EXPECT_EQ(race::TopListPlace(sparse, c.time), c.place) << c.time;
    }
    EXPECT_EQ(race::TopListPlace(RaceTrack("Empty"), 99.0f), 0);
}

TEST(Scoring, EnteringTheTopListShiftsThePlacesBelowDown) {
    data::Track track = RaceTrack("Foo");
    for (int i = 0; i < data::kTopListSize; ++i) {
        track.topList[i] = {"N" + std::to_string(i + 1), 10.0f * (i + 1), 400, 1000.0f, 0};
    }
    // 30.0 equals N3's time, so the place is 3 and P1 lands below N3. N4 to N9 move down one and
    // N10 drops off the end, which leaves N9's 90.0 as the last time.
    race::EnterTopList(track, race::TopListPlace(track, 30.0f), {"P1", 30.0f, 411, 875.5f, -1});
    std::vector<std::string> names;
    for (const data::TopEntry& e : track.topList) names.push_back(e.name);
    EXPECT_THAT(names, ElementsAre("N1", "N2", "N3", "P1", "N4", "N5", "N6", "N7", "N8", "N9"));
    EXPECT_FLOAT_EQ(track.topList[3].time, 30.0f);
    EXPECT_EQ(track.topList[3].level, -1);
    EXPECT_EQ(track.topList[3].vehicleModel, 411);
    EXPECT_FLOAT_EQ(track.topList[3].vehicleHealth, 875.5f);
    EXPECT_FLOAT_EQ(track.topList[9].time, 90.0f);

    const data::Track before = track;
    // TopListPlace returns -1 here, and EnterTopList must then leave the list alone; used as an
    // index, -1 would write before its start.
    race::EnterTopList(track, race::TopListPlace(track, 90.0f), {"P1", 90.0f, 411, 1.0f, -1});
    EXPECT_EQ(track.topList[9].name, "N9");  // equal to place 10: not entered
    EXPECT_EQ(track.topList[3].name, before.topList[3].name);
}

// The server's floats are outside input: a health that is no finite number,
// or none at all (on foot), is stored as 0.0.
TEST(Scoring, TheVehicleOfATopEntryHoldsAFiniteHealth) {
    struct Case {
        race::VehicleReading reading;
        float health;
    };
    const Case cases[] = {
        {{411, 875.5f, true}, 875.5f},
        {{0, 0.0f, false}, 0.0f},
        {{411, 999.0f, false}, 0.0f},
        {{411, std::numeric_limits<float>::quiet_NaN(), true}, 0.0f},
        {{411, std::numeric_limits<float>::infinity(), true}, 0.0f},
        {{411, -std::numeric_limits<float>::infinity(), true}, 0.0f},
    };
    // The model is passed on even when the health is dropped. Exact comparison is enough, because
    // the health is either the reading itself or 0.0, and a NaN let through would equal nothing
    // and fail.
    for (const Case& c : cases) {
        const race::FinishVehicle vehicle = race::FinishVehicleOf(c.reading);
        EXPECT_EQ(vehicle.model, c.reading.model);
        EXPECT_EQ(vehicle.health, c.health) << c.reading.health;
    }
}

// A finish at `level` (or untimed) on a track of its own.
race::FinishOutcome Score(const data::Career& career, const data::Track& track, int level,
                          float time, bool trackThere = true) {
    // The name and level info are passed beside the track pointer, so a finish can still be scored
    // when the track is gone and the pointer is null.
    return race::ScoreFinish(
        career, {track.name, track.levelInfo, level, trackThere ? &track : nullptr, time},
        ThreeLevels());
}

TEST(Scoring, TheFirstAndASecondSlowerFinishScoreAsTheRulesSay) {
    const data::Track track = RaceTrack("Foo");
    data::Career career = FreshCareer();

    // ScoreFinish only works out the outcome; the career changes when the result of ApplyOutcome
    // is assigned back. The rating in the outcome already counts this finish: 100 points over 1
    // finish reaches the first threshold, hence level 1.
    const race::FinishOutcome first = Score(career, track, 0, 50.0f);
    EXPECT_EQ(first.scoredLevel, 0);
    EXPECT_EQ(first.levelScore, 100);
    EXPECT_TRUE(first.personalRecord);
    EXPECT_EQ(first.bestTimeEntry, -1);
    EXPECT_EQ(first.topListPlace, 0);
    EXPECT_EQ(first.rating, 100);
    EXPECT_EQ(first.playerLevel, 1);
    EXPECT_EQ(first.rankRating, 100);
    EXPECT_EQ(first.rankLevel, 1);
    career = race::ApplyOutcome(career, first, "Foo", 50.0f);

    // The slower time takes the total to 200 over 2 finishes, so the rating stays 100; as no
    // record, it adds nothing to the ranked score or counters. bestTimeEntry is now 0, the index
    // of the entry the first finish added. TopRanks still reaches 2, because nothing is entered in
    // the track's own top list between the finishes.
    const race::FinishOutcome second = Score(career, track, 0, 60.0f);
    EXPECT_EQ(second.levelScore, 100);
    EXPECT_FALSE(second.personalRecord);
    EXPECT_EQ(second.bestTimeEntry, 0);
    EXPECT_EQ(second.rating, 100);
    EXPECT_EQ(second.rankRating, 100);
    career = race::ApplyOutcome(career, second, "Foo", 60.0f);

    EXPECT_EQ(career.FinishedCount, 2);
    EXPECT_EQ(career.TotalScore, 200);
    EXPECT_EQ(career.RankedScore, 100);
    EXPECT_EQ(career.TopRanks, 2);
    EXPECT_THAT(career.TrackTotalRanks, ElementsAre(2, 0, 0));
    EXPECT_THAT(career.TrackRankedRanks, ElementsAre(1, 0, 0));
    ASSERT_EQ(career.EventInfo.size(), 1u);
    EXPECT_FLOAT_EQ(career.EventInfo[0].bestTime, 50.0f);
}

TEST(Scoring, OnlyAStrictlyBetterTimeOnATrackStillThereIsAPersonalRecord) {
    struct Case {
        int level;
        float stored;  // 0: no entry for the track
        bool trackThere;
        bool record;
        std::int32_t ranked;  // RankedScore after
    };
    // The finish time is 10.0, so a stored 10.5 is beaten while 10.0 is only equalled and stays.
    // An untimed finish (-1) can set a record but earns no points. Level 7 is outside the three
    // levels and changes neither record nor score, though the time still gets a top list place.
    const Case cases[] = {
        {0, 0.0f, true, true, 100}, {0, 10.5f, true, true, 100},
        {0, 10.0f, true, false, 0}, {0, 9.0f, true, false, 0},
        {-1, 0.0f, true, true, 0},  {-1, 10.0f, true, false, 0},
        {0, 0.0f, false, false, 0}, {-1, 0.0f, false, false, 0},
        {7, 0.0f, true, false, 0},  // a level the event did not keep: nothing
    };
    const data::Track track = RaceTrack("Foo");
    for (const Case& c : cases) {
        data::Career career = FreshCareer();
        if (c.stored != 0.0f) career.EventInfo = {{"Other", 1.0f}, {"Foo", c.stored}};
        const race::FinishOutcome outcome = Score(career, track, c.level, 10.0f, c.trackThere);
        EXPECT_EQ(outcome.personalRecord, c.record) << c.level << " " << c.stored;
        EXPECT_EQ(outcome.topListPlace, c.trackThere ? 0 : -1);
        career = race::ApplyOutcome(career, outcome, "Foo", 10.0f);
        EXPECT_EQ(career.RankedScore, c.ranked) << c.level << " " << c.stored;
        // The total grows at level 0 even when the time is no record or the track is gone; only
        // the ranked score depends on the record.
        EXPECT_EQ(career.TotalScore, c.level == 0 ? 100 : 0) << c.level;
        const float best = career.EventInfo.empty() ? 0.0f : career.EventInfo.back().bestTime;
        EXPECT_FLOAT_EQ(best, c.record ? 10.0f : c.stored) << c.level << " " << c.stored;
    }
}

TEST(Scoring, BestTimesAreFoundByExactNameFirstEntryFirst) {
    data::Career career;
    career.EventInfo = {{"foo", 1.0f}, {"Foo", 2.0f}, {"Foo", 3.0f}};
    EXPECT_EQ(race::FindEventInfoEntry(career, "Foo"), 1);
    EXPECT_EQ(race::FindEventInfoEntry(career, "FOO"), -1);
    // With the outcome built by hand, bestTimeEntry 1 overwrites that entry in place and -1
    // appends a new one. The second Foo, at index 2, keeps its 3.0.
    race::FinishOutcome record;
    record.personalRecord = true;
    record.bestTimeEntry = 1;
    career = race::ApplyOutcome(career, record, "Foo", 1.5f);
    record.bestTimeEntry = -1;
    career = race::ApplyOutcome(career, record, "Bar", 4.0f);
    EXPECT_FLOAT_EQ(career.EventInfo[1].bestTime, 1.5f);
    EXPECT_FLOAT_EQ(career.EventInfo[2].bestTime, 3.0f);
    EXPECT_EQ(career.EventInfo.back().track, "Bar");
    EXPECT_EQ(race::FindEventInfoEntry(600, "Foo"), -1);
}

TEST(Scoring, RunningOutOfTimeCorrectsBothScoresAndSaturates) {
    data::Career career;
    career.TotalScore = 100;
    // A correction of -20 would take the ranked score 15 below the smallest 32-bit integer, so it
    // stops there instead of wrapping round to a large positive value.
    career.RankedScore = std::numeric_limits<std::int32_t>::min() + 5;
    career = race::ApplyFailedScoreFix(career, -20);
    EXPECT_EQ(career.TotalScore, 80);
    EXPECT_EQ(career.RankedScore, std::numeric_limits<std::int32_t>::min());
}

using ScoringFileTest = DataFilesTest;

TEST_F(ScoringFileTest, AFinishCountsAtALevelTheProfileHadNoCounterFor) {
    UseLevels(3);
    data::PlayerSlot& slot = data::PlayerSlotTable[1];
    slot.profileLoaded = true;
    slot.TrackTotalRanks = {4, 0};  // read while the settings had two levels
    slot.TrackRankedRanks = {0, 0};
    // Level 2 needs a third counter, so both lists have to grow from two to three before the
    // finish can be counted.
    const race::FinishOutcome outcome = Score(slot, RaceTrack("Foo"), 2, 5.0f);
    // The cast assigns only the Career part of the slot; whatever PlayerSlot adds to it keeps its
    // value.
    static_cast<data::Career&>(slot) = race::ApplyOutcome(slot, outcome, "Foo", 5.0f);
    EXPECT_THAT(slot.TrackTotalRanks, ElementsAre(4, 0, 1));
    EXPECT_THAT(slot.TrackRankedRanks, ElementsAre(0, 0, 1));
    EXPECT_EQ(outcome.rating, 2);  // 10 points over five finishes
    EXPECT_EQ(race::rating(slot), 2);
    EXPECT_TRUE(store::SaveProfile(1, "P1", slot));
    EXPECT_NE(ReadFile("scriptfiles/Kerbo/Players/P1.ini").find("TrackTotalRanks=4,0,1"),
              std::string::npos);
}

}  // namespace
}  // namespace kerbo::testing
