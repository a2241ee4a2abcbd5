// The start-up scan with the write-behind I/O thread taking a share of the
// files: the catalogue and the console lines are those of one thread reading
// them all, in the files' order.
#include "store/ini/track_startup_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/track_catalogue.h"
#include "data_files_fixture.h"
#include "platform/file_system.h"
#include "platform/write_behind_file_system.h"
#include "plugin/write_behind_saves.h"
#include "store/ini/track_files.h"

namespace kerbo::testing {
namespace {

class TrackStartupScanTest : public DataFilesTest {
protected:
    void TearDown() override {
        plugin::StopWriteBehindSaves();
        data::ClearTracks();
        DataFilesTest::TearDown();
    }
};

TEST_F(TrackStartupScanTest, BothThreadsGiveWhatOneThreadReadingAllGives) {
    UseLevels(1);
    const std::string refusals[] = {"[CheckpointInfo]\nCount=0\n",
                                    "[FileInfo]\nVersion=99\n" + kValidTrack,
                                    "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\n"};
    for (int i = 0; i < 300; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "scriptfiles/Kerbo/Tracks/T%03d.ini", i);
        WriteFile(name, i % 7 == 3 ? refusals[i % 3] : kValidTrack);
    }
    store::ScanTrackDirectory();
    const std::vector<std::string> oneThreadNames = Names();
    const std::vector<std::string> oneThreadLines = log;
    ASSERT_EQ(oneThreadNames.size(), 257u);
    data::ClearTracks();
    log.clear();

    platform::StartWriteBehindOver(platform::PlatformFiles());
    // Handed over just before: whichever thread takes the file reads it so.
    ASSERT_EQ(platform::Files().ReplaceFile("scriptfiles/Kerbo/Tracks/T151.ini", refusals[0]),
              platform::FileStatus::kOk);
    store::ScanTrackDirectory();
    std::vector<std::string> expectedNames = oneThreadNames;
    std::erase(expectedNames, "T151");
    EXPECT_EQ(Names(), expectedNames);
    std::vector<std::string> expectedLines = oneThreadLines;
    const auto before = std::find_if(expectedLines.begin(), expectedLines.end(), [](auto& line) {
        return line.find("T150.ini") != std::string::npos;
    });
    ASSERT_NE(before, expectedLines.end());
    expectedLines.insert(before + 1,
                         "    > Kerbo: The checkpoint count of "
                         "\"scriptfiles/Kerbo/Tracks/T151.ini\" is 0, skipped.");
    EXPECT_EQ(log, expectedLines);
}

}  // namespace
}  // namespace kerbo::testing
