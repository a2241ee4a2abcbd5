// "kerbo reload tracks" of the INI store behind the write-behind layer: the
// directory is read on the I/O thread and the catalogue swapped in at a
// tick, keeping what the server's thread stored meanwhile.
#include "store/ini/track_reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/track_catalogue.h"
#include "data_files_fixture.h"
#include "platform/write_behind_file_system.h"
#include "plugin/write_behind_saves.h"
#include "reason_line.h"
#include "store/ini/track_files.h"
#include "store/store.h"

namespace kerbo::testing {
namespace {

using Lines = std::vector<std::string>;

// The line ReloadTracks logs at once, on the server's thread, while the directory is still to be
// read. Its leading line break is part of the text, since the tests compare the whole log.
const std::string kReloading = "\n    > Kerbo: Reloading tracks in \"scriptfiles/Kerbo/Tracks\"...";

// The line that closes a reload. The count is that of the catalogue after the swap, so it takes in
// tracks added or deleted since the hand-over and not just the files read.
std::string Loaded(int count) {
    return "    > Kerbo: " + std::to_string(count) + " tracks loaded.\n";
}

class TrackReloadTest : public DataFilesTest {
protected:
    // The order matters: A, B and C are written and scanned before the write-behind layer starts,
    // so each test begins with them in the catalogue and nothing queued. The log is cleared last,
    // which leaves only the lines of the test itself.
    void SetUp() override {
        DataFilesTest::SetUp();
        UseLevels(1);
        for (const char* name : {"A", "B", "C"}) AddTrackFile(name);
        store::ScanTrackDirectory();
        platform::StartWriteBehindOver(platform::PlatformFiles());
        log.clear();
    }
    // The layer stops before the base cleans up, so no I/O thread is running by then. A test may
    // have stopped it already, so a second stop has to do no harm.
    void TearDown() override {
        plugin::StopWriteBehindSaves();
        DataFilesTest::TearDown();
    }
    static void AddTrackFile(const std::string& name, const std::string& text = kValidTrack) {
        WriteFile("scriptfiles/Kerbo/Tracks/" + name + ".ini", text);
    }
    // The I/O thread done with what it was handed, then the server's tick.
    static void DrainAndTick() {
        platform::ActiveWriteBehind()->Drain();
        store::ActiveStore().Tick();
    }
    static data::Track& Catalogued(const std::string& name) {
        data::Track* track = data::TrackAt(data::FindTrack(name));
        EXPECT_NE(track, nullptr) << name;
        static data::Track none;
        return track ? *track : none;
    }
};

TEST_F(TrackReloadTest, TheCatalogueAndTheRefusedFilesLinesArriveAtATickInOrder) {
    AddTrackFile("Bad1", "[CheckpointInfo]\nCount=0\n");
    AddTrackFile("D");
    // Two files are refused for different reasons, a count of 0 and a version of 99, with the good
    // D added between them. The lines come in name order, Bad1 before Bad2, and the count is 4: A,
    // B, C and D.
    AddTrackFile("Bad2", "[FileInfo]\nVersion=99\n" + kValidTrack);
    store::ReloadTracks();
    EXPECT_EQ(log, Lines{kReloading});
    platform::ActiveWriteBehind()->Drain();
    // Read, but not applied: the I/O thread neither logs nor swaps.
    EXPECT_EQ(log, Lines{kReloading});
    EXPECT_EQ(Names(), (Lines{"A", "B", "C"}));

    store::ActiveStore().Tick();
    EXPECT_EQ(Names(), (Lines{"A", "B", "C", "D"}));
    EXPECT_EQ(log, (Lines{kReloading,
                          "    > Kerbo: The checkpoint count of "
                          "\"scriptfiles/Kerbo/Tracks/Bad1.ini\" is 0, skipped.",
                          "    > Kerbo: The version of \"scriptfiles/Kerbo/Tracks/Bad2.ini\" is "
                          "beyond the plugin version, skipped.",
                          Loaded(4)}));
    // Applied once: a later tick swaps and logs nothing more.
    const Lines applied = log;
    store::ActiveStore().Tick();
    EXPECT_EQ(log, applied);
    EXPECT_EQ(Names(), (Lines{"A", "B", "C", "D"}));
}

// A save handed over before the reload is on disk when the directory is
// read: the new track comes in name order, as a scan finds it.
TEST_F(TrackReloadTest, TheReloadReadsTheSavesHandedOverBeforeIt) {
    // A copy, so that the new name leaves A's own entry alone. AppendTrack puts AA last, behind C;
    // it ends up second only because the reload reads its file from the directory.
    data::Track made = Catalogued("A");
    made.name = "AA";
    data::AppendTrack(made);
    ASSERT_TRUE(store::SaveTrack("AA", store::TrackChange::kEdited));
    store::ReloadTracks();
    DrainAndTick();
    EXPECT_EQ(Names(), (Lines{"A", "AA", "B", "C"}));
}

// One change made while a reload is pending, and what must be left of it after the swap. An ASSERT
// that fails in one of the functions leaves only that function; the rest of the case still runs.
struct Meanwhile {
    const char* what;
    std::function<void()> store;  // on the server's thread, after the hand-over
    Lines names;                  // the swapped catalogue
    std::function<void()> check;
};

TEST_F(TrackReloadTest, WhatIsStoredBetweenHandOverAndSwapHolds) {
    const Meanwhile cases[] = {
        {"a play count",
         [] {
             // The reload was queued before this save, so the file is read with the old count. The
             // swap has to keep the 7 over what was read.
             Catalogued("B").PlayCount = 7;
             ASSERT_TRUE(store::SaveTrack("B", store::TrackChange::kPlayed));
         },
         {"A", "B", "C"},
         [] { EXPECT_EQ(Catalogued("B").PlayCount, 7); }},
        {"an editor save",
         [] {
             Catalogued("C").Description = "edited";
             ASSERT_TRUE(store::SaveTrack("C", store::TrackChange::kEdited));
         },
         {"A", "B", "C"},
         [] { EXPECT_EQ(Catalogued("C").Description, "edited"); }},
        {"a rename, in its place",
         [] {
             // MoveTrack deals with the store only; the catalogue entry is renamed by hand and
             // then saved under its new name. Z keeps A's place at the front although it sorts
             // last.
             ASSERT_TRUE(store::MoveTrack("A", "Z"));
             Catalogued("A").name = "Z";
             ASSERT_TRUE(store::SaveTrack("Z", store::TrackChange::kEdited));
         },
         {"Z", "B", "C"},
         [] { EXPECT_FALSE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/A.ini")); }},
        {"a delete",
         [] {
             ASSERT_TRUE(store::DeleteTrack("B"));
             data::RemoveTrackAt(data::FindTrack("B"));
         },
         {"A", "C"},
         [] {}},
        {"a new track, appended",
         [] {
             // Stored after the hand-over, AA stays at the end where it was appended, unlike a
             // track saved before the reload, which comes in name order.
             data::Track made = Catalogued("A");
             made.name = "AA";
             data::AppendTrack(made);
             ASSERT_TRUE(store::SaveTrack("AA", store::TrackChange::kEdited));
         },
         {"A", "B", "C", "AA"},
         [] {}},
        {"a new track, then renamed",
         [] {
             data::Track made = Catalogued("A");
             made.name = "AA";
             data::AppendTrack(made);
             ASSERT_TRUE(store::SaveTrack("AA", store::TrackChange::kEdited));
             ASSERT_TRUE(store::MoveTrack("AA", "AB"));
             Catalogued("AA").name = "AB";
             ASSERT_TRUE(store::SaveTrack("AB", store::TrackChange::kEdited));
         },
         {"A", "B", "C", "AB"},
         [] {}},
        {"a delete, then a new track of that name",
         [] {
             // The copy is taken before the entry is removed, as Catalogued returns a reference.
             // The new B goes last, and "again" tells it from the B the reload read.
             data::Track made = Catalogued("B");
             ASSERT_TRUE(store::DeleteTrack("B"));
             data::RemoveTrackAt(data::FindTrack("B"));
             made.Description = "again";
             data::AppendTrack(made);
             ASSERT_TRUE(store::SaveTrack("B", store::TrackChange::kEdited));
         },
         {"A", "C", "B"},
         [] { EXPECT_EQ(Catalogued("B").Description, "again"); }},
        {"a rename and back",
         [] {
             ASSERT_TRUE(store::MoveTrack("A", "Z"));
             Catalogued("A").name = "Z";
             ASSERT_TRUE(store::MoveTrack("Z", "A"));
             Catalogued("Z").name = "A";
         },
         {"A", "B", "C"},
         [] {}},
    };
    for (const Meanwhile& meanwhile : cases) {
        SCOPED_TRACE(meanwhile.what);
        // Each case starts afresh. The layer stops before the directory is removed, and the files
        // go as well as the catalogue, or a Z or AA of an earlier case would be read in the next.
        plugin::StopWriteBehindSaves();
        data::ClearTracks();
        std::filesystem::remove_all("scriptfiles/Kerbo/Tracks");
        for (const char* name : {"A", "B", "C"}) AddTrackFile(name);
        store::ScanTrackDirectory();
        platform::StartWriteBehindOver(platform::PlatformFiles());
        log.clear();

        store::ReloadTracks();
        meanwhile.store();
        DrainAndTick();
        EXPECT_EQ(Names(), meanwhile.names);
        meanwhile.check();
        EXPECT_EQ(log, (Lines{kReloading, Loaded(static_cast<int>(meanwhile.names.size()))}));
        // What the catalogue holds is what a fresh scan of the files finds.
        const Lines swapped = Names();
        const int playCount = Catalogued(swapped.front()).PlayCount;
        plugin::StopWriteBehindSaves();
        data::ClearTracks();
        store::ScanTrackDirectory();
        Lines scanned = Names();
        // The swap keeps places while a scan goes by name: after the rename the catalogue is Z, B,
        // C and the scan finds B, C, Z. Only the sorted names can be compared.
        Lines sorted = swapped;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(scanned, sorted);
        EXPECT_EQ(Catalogued(swapped.front()).PlayCount, playCount);
    }
}

// A is deleted after the first hand-over, so the first swap must leave it out as well: both counts
// are 2, not 3 and then 2. Both reloading lines come first, being logged at the hand-over, and one
// tick applies both results.
TEST_F(TrackReloadTest, ASecondReloadIsQueuedAndEachIsAppliedInOrder) {
    store::ReloadTracks();
    ASSERT_TRUE(store::DeleteTrack("A"));
    data::RemoveTrackAt(data::FindTrack("A"));
    store::ReloadTracks();
    DrainAndTick();
    EXPECT_EQ(Names(), (Lines{"B", "C"}));
    EXPECT_EQ(log, (Lines{kReloading, kReloading, Loaded(2), Loaded(2)}));
}

TEST_F(TrackReloadTest, ADirectoryThatCannotBeListedKeepsTheTracksInUse) {
    std::filesystem::remove_all("scriptfiles/Kerbo/Tracks");
    // A plain file in the directory's place makes the listing fail. The closing line still comes,
    // with the 3 tracks kept.
    WriteFile("scriptfiles/Kerbo/Tracks", "not a directory");
    store::ReloadTracks();
    DrainAndTick();
    EXPECT_EQ(Names(), (Lines{"A", "B", "C"}));
    EXPECT_THAT(log, ::testing::ElementsAre(
                         kReloading, "    > Kerbo: Failed to read \"scriptfiles/Kerbo/Tracks\".",
                         DiskReasonLine("Not a directory"), Loaded(3)));
}

// The layer's stop (Unload, the module reset) drains the reload and drops
// it: nothing more is logged or swapped.
TEST_F(TrackReloadTest, AReloadPendingAtTheStopIsDropped) {
    // D is on disk but not in the catalogue, so a reload applied after the stop would show in the
    // names.
    AddTrackFile("D");
    store::ReloadTracks();
    plugin::StopWriteBehindSaves();
    store::ActiveStore().Tick();
    EXPECT_EQ(Names(), (Lines{"A", "B", "C"}));
    EXPECT_EQ(log, Lines{kReloading});
}

}  // namespace
}  // namespace kerbo::testing
