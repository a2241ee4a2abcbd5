/*
 * Checks how track files on disk become the catalogue in memory and how the two stay in step.
 * Tests write files into the tracks directory, let the store scan, load, save or delete, and then
 * look at the catalogue's names, its positions and the log. A position is only good until the next
 * change, because a removal moves later tracks down. The name tests need no files, and the last
 * test swaps in a file system held in memory to make a save fail.
 */
#include "data/track_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_files_fixture.h"
#include "reason_line.h"
#include "store/ini/track_files.h"
#include "store/store.h"
#include "support/memory_file_system.h"

namespace kerbo::testing {
namespace {

using Lines = std::vector<std::string>;

class TrackCatalogueTest : public DataFilesTest {
protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        // One level in the settings keeps the demand on the files low: a track with fewer levels
        // than the settings is refused.
        UseLevels(1);
    }
    static void AddTrackFile(const std::string& name, const std::string& text = kValidTrack) {
        WriteFile("scriptfiles/Kerbo/Tracks/" + name, text);
    }
};

// The extension must be exactly ".ini", so "b.INI" and "c.ini.bak" are passed over, as are
// subdirectories and a directory that is itself named like a track. A link to a file counts as a
// file. Only "bad.ini" is opened and refused, hence the single log line.
TEST_F(TrackCatalogueTest, ScanLoadsOnlyIniFilesInNameOrder) {
    for (const char* name :
         {"z.ini", "a.ini", "m.ini", "b.INI", "c.ini.bak", "sub/d.ini", "notes.txt", "noext"}) {
        AddTrackFile(name);
    }
    std::filesystem::create_directories("scriptfiles/Kerbo/Tracks/dir.ini");
#if defined(_WIN32)
    AddTrackFile("link.ini");  // a link needs privileges there; a file stands in
#else
    // The target is relative to the directory the link lies in, so plain "a.ini" is its neighbour
    // there.
    std::filesystem::create_symlink("a.ini", "scriptfiles/Kerbo/Tracks/link.ini");
#endif
    AddTrackFile("bad.ini", "[CheckpointInfo]\nCount=0\n");
    store::ScanTrackDirectory();
    EXPECT_EQ(Names(), (Lines{"a", "link", "m", "z"}));
    EXPECT_EQ(log, (Lines{"    > Kerbo: The checkpoint count of "
                          "\"scriptfiles/Kerbo/Tracks/bad.ini\" is 0, skipped."}));
}

TEST_F(TrackCatalogueTest, AMissingDirectoryLoadsNothing) {
    std::filesystem::remove_all("scriptfiles/Kerbo/Tracks");
    store::ScanTrackDirectory();
    EXPECT_EQ(data::TrackCount(), 0);
    EXPECT_TRUE(log.empty());
}

// The plain scan logs nothing, so both lines come from the reload, which replaces the catalogue
// instead of adding to it.
TEST_F(TrackCatalogueTest, ReloadGivesTheSameTracksAndLogsTheirNumber) {
    AddTrackFile("b.ini");
    AddTrackFile("a.ini");
    store::ScanTrackDirectory();
    store::ReloadTracks();
    EXPECT_EQ(Names(), (Lines{"a", "b"}));
    EXPECT_EQ(log, (Lines{"\n    > Kerbo: Reloading tracks in \"scriptfiles/Kerbo/Tracks\"...",
                          "    > Kerbo: 2 tracks loaded.\n"}));
}

// Upper case sorts before lower case, which puts "ABC" at 0. A mere beginning such as "ab" does
// not match, and positions outside the list give a null pointer.
TEST_F(TrackCatalogueTest, LookupIsExactAndCaseSensitive) {
    AddTrackFile("ABC.ini");
    AddTrackFile("abc d.ini");
    store::ScanTrackDirectory();
    EXPECT_EQ(data::FindTrack("ABC"), 0);
    EXPECT_EQ(data::FindTrack("abc"), -1);
    EXPECT_EQ(data::FindTrack("abc d"), 1);
    EXPECT_EQ(data::FindTrack("ab"), -1);
    EXPECT_EQ(data::TrackAt(2), nullptr);
    EXPECT_EQ(data::TrackAt(-1), nullptr);
}

TEST_F(TrackCatalogueTest, LoadingByNameReplacesAppendsOrRemoves) {
    for (const char* name : {"T1.ini", "T2.ini", "T3.ini"}) AddTrackFile(name);
    store::ScanTrackDirectory();
    // One checkpoint is too few, so the load fails and T2 leaves the catalogue; T3 moves from
    // position 2 to 1.
    AddTrackFile("T2.ini", "[CheckpointInfo]\nCount=1\nCheckpoint1=1,2,3,4\n");
    EXPECT_FALSE(store::LoadTrackByName("T2"));
    EXPECT_EQ(Names(), (Lines{"T1", "T3"}));
    EXPECT_EQ(data::FindTrack("T3"), 1);

    AddTrackFile("T4.ini");
    EXPECT_TRUE(store::LoadTrackByName("T4"));
    EXPECT_EQ(Names(), (Lines{"T1", "T3", "T4"}));

    // A track already in the catalogue is replaced where it stands, while the new T4 went to the
    // end.
    AddTrackFile("T1.ini", kValidTrack + "[TrackInfo]\nPlayCount=9\n");
    EXPECT_TRUE(store::LoadTrackByName("T1"));
    EXPECT_EQ(data::TrackAt(0)->PlayCount, 9);

    // A missing file also takes its track out, but without a log line.
    std::filesystem::remove("scriptfiles/Kerbo/Tracks/T3.ini");
    log.clear();
    EXPECT_FALSE(store::LoadTrackByName("T3"));
    EXPECT_EQ(Names(), (Lines{"T1", "T4"}));
    EXPECT_TRUE(log.empty());
}

TEST_F(TrackCatalogueTest, SaveAndDeleteTouchOnlyCataloguedTracks) {
    AddTrackFile("T1.ini");
    store::ScanTrackDirectory();
    EXPECT_FALSE(store::SaveTrack("ghost", store::TrackChange::kEdited));
    EXPECT_FALSE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/ghost.ini"));

    data::TrackAt(0)->PlayCount = 5;
    EXPECT_TRUE(store::SaveTrack("T1", store::TrackChange::kEdited));
    EXPECT_NE(ReadFile("scriptfiles/Kerbo/Tracks/T1.ini").find("PlayCount=5"), std::string::npos);

    AddTrackFile("other.ini");
    EXPECT_FALSE(store::DeleteTrack("other"));  // not catalogued
    EXPECT_TRUE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/other.ini"));
    EXPECT_TRUE(store::DeleteTrack("T1"));
    EXPECT_FALSE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/T1.ini"));
    // Deleting removes the file and leaves the catalogue entry to the caller. The second delete
    // fails because the file is gone.
    EXPECT_EQ(data::FindTrack("T1"), 0);
    EXPECT_FALSE(store::DeleteTrack("T1"));
}

TEST_F(TrackCatalogueTest, PositionsChangeOnlyAsTold) {
    data::Track track;
    for (const char* name : {"a", "b", "c"}) {
        track.name = name;
        data::AppendTrack(track);
    }
    track.name = "B";
    data::ReplaceTrack(1, track);
    data::ReplaceTrack(3, track);  // outside: ignored
    // A position outside the list is ignored here too. The list goes from a, B, c to B, c by the
    // removal at 0 alone.
    data::RemoveTrackAt(-1);
    data::RemoveTrackAt(0);
    EXPECT_EQ(Names(), (Lines{"B", "c"}));
}

TEST(TrackNameTest, BarsTheTenCharacters) {
    // The empty name passes this check, and so do dots, commas and bytes above 0x7F.
    for (const char* good : {"", "my track", "v1.2", "\xC8\xFC\xB5\xC0", "a,b"}) {
        EXPECT_TRUE(data::IsValidTrackName(good)) << good;
    }
    for (const char* bad :
         {"a/b", "a\\b", "a\"b", "a:b", "a*b", "a?b", "a<b", "a>b", "a|b", "a\tb"}) {
        EXPECT_FALSE(data::IsValidTrackName(bad)) << bad;
    }
}

// GBK trail bytes can equal '\\' (錦 E5 5C, 誠 D5 5C, 乗 81 5C) or '|'
// (亅 81 7C). The first are whole characters; the second would split a
// profile's best-time list.
TEST(TrackNameTest, WalksGbkCharactersAndStillRefusesATrailBar) {
    for (const char* good :
         {"\xE5\x5C", "\xD5\x5C", "\x81\x5C", "\xE5\x5C\xD5\x5C\x81\x5C Cup", "a\xE5\x5C"}) {
        EXPECT_TRUE(data::IsValidTrackName(good)) << good;
    }
    // A lead byte before a byte that cannot trail leaves that byte to itself.
    for (const char* bad : {"\x81\x7C", "a\xB0\x7C", "\xE5/", "\xE5\x5C\\", "\xFF\x5C"}) {
        // "\x81\x7C" is one character but is refused for its bar. 0xFF leads no pair, so the
        // backslash after it stands alone, as does the one following the complete pair "\xE5\x5C".
        EXPECT_FALSE(data::IsValidTrackName(bad)) << bad;
    }
}

TEST_F(TrackCatalogueTest, AFailedSaveSaysSoWithThePath) {
    AddTrackFile("T1.ini");
    store::ScanTrackDirectory();
    test_support::MemoryFileSystem files;  // without the tracks directory
    platform::SetFileSystem(&files);
    const bool saved = store::SaveTrack("T1", store::TrackChange::kEdited);
    // Put back before the checks, since the memory file system is a local object and must not stay
    // in use after the test.
    platform::SetFileSystem(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(log, (Lines{"    > Kerbo: Failed to save \"scriptfiles/Kerbo/Tracks/T1.ini\".",
                          ReasonText("No such file or directory")}));
}

}  // namespace
}  // namespace kerbo::testing
