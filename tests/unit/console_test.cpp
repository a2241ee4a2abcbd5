/*
 * Runs console commands against real files in a scratch directory and compares the return value
 * and the exact log lines. The fixture writes one settings file and one track file, loads only the
 * settings and empties the log, so each test starts with one level name and no tracks loaded. The
 * tests then call ConsoleCommand and look at the shared log, the global settings and the track
 * count. A failed reload must leave those settings as they were.
 */
#include "plugin/console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data_files_fixture.h"

namespace kerbo::testing {
namespace {

using Lines = std::vector<std::string>;

// The answer to text that begins with the family name but is not exactly one of the two commands.
const Lines kCommandList = {
    "    > Kerbo: RCON commands list:", "    > kerbo reload tracks - Reload tracks.",
    "    > kerbo reload config - Reload config."};
// The count is 1 because SetUp writes a single track file.
const Lines kReloadTracks = {"\n    > Kerbo: Reloading tracks in \"scriptfiles/Kerbo/Tracks\"...",
                             "    > Kerbo: 1 tracks loaded.\n"};

class ConsoleTest : public DataFilesTest {
protected:
    // The base SetUp must come first: it enters the scratch directory that the relative paths
    // below depend on and starts the log capture.
    void SetUp() override {
        DataFilesTest::SetUp();
        WriteFile("scriptfiles/Kerbo/Settings.ini", "[TrackLevelInfo]\nCount=1\nData=Easy\n");
        WriteFile("scriptfiles/Kerbo/Tracks/t.ini",
                  "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\nCheckpoint2=1,2,3,4\n"
                  "[LevelInfo]\nData=60,5\n");
        ASSERT_TRUE(data::LoadSettings());
        log.clear();
    }
};

// Case is ignored, but spaces count. A trailing or doubled space turns a reload into the command
// list, and a leading space makes the text foreign, with result 0 and no output. "Kerbox" still
// gets the list, so no word boundary is required after the first five letters.
TEST_F(ConsoleTest, MatchesTheKerboFamily) {
    const struct {
        const char* text;
        int result;
        Lines lines;
    } cases[] = {
        {"kerbo reload tracks", 1, kReloadTracks},
        {"KERBO Reload TRACKS", 1, kReloadTracks},
        {"kerbo reload tracks ", 1, kCommandList},
        {" kerbo reload tracks", 0, {}},
        {"kerbo  reload tracks", 1, kCommandList},
        {"kerbo", 1, kCommandList},
        {"Kerbox", 1, kCommandList},
        {"kerbo help", 1, kCommandList},
        {"kerb", 0, {}},
        {"", 0, {}},
        {"gmx", 0, {}},
    };
    for (const auto& c : cases) {
        // The log accumulates, so it is emptied before each row.
        log.clear();
        EXPECT_EQ(plugin::ConsoleCommand(c.text), c.result) << c.text;
        EXPECT_EQ(log, c.lines) << c.text;
    }
}

TEST_F(ConsoleTest, ReloadConfigReadsTheFileAgain) {
    WriteFile("scriptfiles/Kerbo/Settings.ini",
              "[TrackLevelInfo]\nCount=2\nData=Easy,Hard\n[PlayerLevelInfo]\nData=10\n");
    EXPECT_EQ(plugin::ConsoleCommand("kerbo RELOAD config"), 1);
    EXPECT_EQ(log, (Lines{"\n    > Kerbo: Reloading config...",
                          "\n    > Kerbo: Loading \"scriptfiles/Kerbo/Settings.ini\"...",
                          "\n    > Kerbo Settings:", "    >     File Version: 2",
                          "    >     Track Level Info(2):", "    >         1: Easy",
                          "    >         2: Hard",
                          "    >    Player Level Info(1):", "    >         Lv.1: 10"}));
    EXPECT_EQ(data::settings.trackLevelNames, (Lines{"Easy", "Hard"}));
    EXPECT_EQ(data::settings.playerLevelThresholds, (std::vector<int>{10}));
    EXPECT_EQ(data::TrackCount(), 0);  // neither reload triggers the other
}

// Both a missing file and a file with a bad count must return 1, report the failure and change
// nothing. The rows share one loaded state, so the second also shows that the first did no damage.
TEST_F(ConsoleTest, AFailedReloadKeepsTheSettingsInUse) {
    const std::string kept = "    > Kerbo: Reloading config failed, the settings in use are kept.";
    const struct {
        const char* text;  // nullptr: no file
        Lines lines;
    } cases[] = {
        {nullptr, {"\n    > Kerbo: Reloading config...", kept}},
        {"[TrackLevelInfo]\nCount=0\n",
         {"\n    > Kerbo: Reloading config...",
          "\n    > Kerbo: Loading \"scriptfiles/Kerbo/Settings.ini\"...",
          "\n    > Kerbo: The count of \"TrackLevelInfo\" is 0, which is abnormal.",
          "    > Kerbo: Please check \"scriptfiles/Kerbo/Settings.ini\" and correct it.", kept}},
    };
    for (const auto& c : cases) {
        if (c.text) {
            WriteFile("scriptfiles/Kerbo/Settings.ini", c.text);
        } else {
            std::filesystem::remove("scriptfiles/Kerbo/Settings.ini");
        }
        log.clear();
        EXPECT_EQ(plugin::ConsoleCommand("kerbo reload config"), 1);
        EXPECT_EQ(log, c.lines);
        EXPECT_EQ(data::settings.trackLevelCount, 1);
        EXPECT_EQ(data::settings.trackLevelNames, (Lines{"Easy"}));
        // The file loaded in SetUp has no player level section, which leaves a single threshold of
        // 0.
        EXPECT_EQ(data::settings.playerLevelThresholds, (std::vector<int>{0}));
    }
}

}  // namespace
}  // namespace kerbo::testing
