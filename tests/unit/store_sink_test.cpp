// The store seam itself: the INI store reports what it read through the sink
// it is given and touches no slot or catalogue of the module; the redo of
// what was stored meanwhile works on the tracks of a catalogue read alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "data_files_fixture.h"
#include "fake_store_sink.h"
#include "plugin/store_wiring.h"
#include "store/store.h"
#include "store/store_events.h"
#include "store/stored_meanwhile.h"

namespace kerbo::testing {
namespace {

using FakeSink = FakeStoreSink;

class IniStoreOverFakeSink : public DataFilesTest {
protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        store::UseSink(&sink);
    }
    void TearDown() override {
        plugin::WireStoreSink();
        DataFilesTest::TearDown();
    }
    FakeSink sink;
};

TEST_F(IniStoreOverFakeSink, AProfileFileArrivesAsACareerAndNoSlotIsTouched) {
    WriteFile("scriptfiles/Kerbo/Players/Ann.ini",
              "[FileInfo]\nVersion=2\n[PlayerInfo]\nDescription=Hi\nTotalScore=42\n");
    EXPECT_TRUE(store::ActiveStore().LoadProfile(3, "Ann"));
    const std::vector<store::ProfileArrived> arrived = sink.Of<store::ProfileArrived>();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].playerid, 3);
    EXPECT_FALSE(arrived[0].firstUse);
    ASSERT_TRUE(arrived[0].career);
    EXPECT_EQ(arrived[0].career->Description, "Hi");
    EXPECT_EQ(arrived[0].career->TotalScore, 42);
    EXPECT_FALSE(data::PlayerSlotTable[3].profileLoaded);
    EXPECT_EQ(data::PlayerSlotTable[3].TotalScore, 0);
}

// Made now: the slot keeps what it holds, and what the sink shows of it is
// what the new file gets.
TEST_F(IniStoreOverFakeSink, AProfileMadeNowIsWrittenAsTheSinkShowsTheSlot) {
    sink.slotCareer.TotalScore = 7;
    EXPECT_FALSE(store::ActiveStore().LoadProfile(3, "Ann"));
    const std::vector<store::ProfileArrived> arrived = sink.Of<store::ProfileArrived>();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_TRUE(arrived[0].firstUse);
    EXPECT_FALSE(arrived[0].career);
    EXPECT_NE(ReadFile("scriptfiles/Kerbo/Players/Ann.ini").find("TotalScore=7"),
              std::string::npos);
}

// Neither a name that cannot be a file nor a file that cannot be read hands
// a profile: nothing is ever saved over it.
TEST_F(IniStoreOverFakeSink, AProfileThatCannotBeReadArrivesNever) {
    std::filesystem::create_directories("scriptfiles/Kerbo/Players/Bob.ini");
    for (const char* name : {"Bob", "a/b", ".."}) {
        EXPECT_FALSE(store::ActiveStore().LoadProfile(3, name)) << name;
    }
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(IniStoreOverFakeSink, ATrackReadByNameArrivesOrLeaves) {
    WriteFile("scriptfiles/Kerbo/Tracks/Good.ini", kValidTrack);
    WriteFile("scriptfiles/Kerbo/Tracks/Bad.ini", "[CheckpointInfo]\nCount=0\n");
    EXPECT_TRUE(store::ActiveStore().ReloadTrack("Good"));
    EXPECT_FALSE(store::ActiveStore().ReloadTrack("Bad"));
    const std::vector<store::TrackArrived> arrived = sink.Of<store::TrackArrived>();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].track.name, "Good");
    const std::vector<store::TrackLeft> left = sink.Of<store::TrackLeft>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "Bad");
    EXPECT_EQ(data::TrackCount(), 0);
}

// The reload without the write-behind layer: the read replaces the
// catalogue through the sink, and its count line counts what the sink
// shows then.
TEST_F(IniStoreOverFakeSink, AReloadHandsTheCatalogueReadAndCountsWhatIsShown) {
    WriteFile("scriptfiles/Kerbo/Tracks/A.ini", kValidTrack);
    WriteFile("scriptfiles/Kerbo/Tracks/B.ini", kValidTrack);
    sink.shown.resize(5);
    store::ReloadTracks();
    const std::vector<store::CatalogueReplaced> replaced = sink.Of<store::CatalogueReplaced>();
    ASSERT_EQ(replaced.size(), 1u);
    ASSERT_EQ(replaced[0].tracks.size(), 2u);
    EXPECT_EQ(replaced[0].tracks[0].name, "A");
    EXPECT_EQ(replaced[0].tracks[1].name, "B");
    EXPECT_TRUE(replaced[0].storedMeanwhile.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "    > Kerbo: 5 tracks loaded.\n");
}

data::Track Named(const std::string& name, int playCount = 0) {
    data::Track track;
    track.name = name;
    track.PlayCount = playCount;
    return track;
}

std::vector<std::string> NamesOf(const std::vector<data::Track>& tracks) {
    std::vector<std::string> names;
    for (const data::Track& track : tracks) names.push_back(track.name);
    return names;
}

TEST(RedoStoredMeanwhileTest, WhatWasStoredSinceTheReadIsDoneAgainOnItsTracks) {
    using Kind = store::StoredTrackChange::Kind;
    struct Case {
        const char* what;
        std::vector<store::StoredTrackChange> stored;
        std::vector<std::string> names;  // after the redo
    };
    const Case cases[] = {
        {"a new track is appended", {{Kind::kSaved, "N", {}}}, {"A", "B", "N"}},
        {"a saved one is put as stored", {{Kind::kSaved, "B", {}}}, {"A", "B"}},
        {"a rename keeps its place", {{Kind::kMoved, "A", "Z"}}, {"Z", "B"}},
        {"a rename onto a taken name appends nothing new", {{Kind::kMoved, "A", "B"}}, {"A", "B"}},
        {"a deleted one goes", {{Kind::kDeleted, "A", {}}}, {"B"}},
        {"a track that cannot be restored goes", {{Kind::kSaved, "Gone", {}}}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        std::vector<data::Track> tracks = {Named("A"), Named("B")};
        std::vector<std::string> restored;
        store::RedoStoredMeanwhile(c.stored, tracks, [&](const std::string& name) {
            restored.push_back(name);
            return name == "Gone" ? std::nullopt : std::optional<data::Track>(Named(name, 9));
        });
        EXPECT_EQ(NamesOf(tracks), c.names) << c.what;
        for (const data::Track& track : tracks) {
            const bool touched =
                std::find(restored.begin(), restored.end(), track.name) != restored.end();
            EXPECT_EQ(track.PlayCount, touched ? 9 : 0) << c.what << ": " << track.name;
        }
    }
}

}  // namespace
}  // namespace kerbo::testing
