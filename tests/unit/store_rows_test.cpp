// The database rows' file texts without a database: a row made from a
// file's text gives the file back byte for byte, whatever the file holds;
// a changed column changes its key alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/profile_file.h"
#include "data/track_file.h"
#include "data/track_values.h"
#include "data_files_fixture.h"
#include "ini/ini.h"
#include "store/postgres/career_rows.h"
#include "store/postgres/track_import.h"
#include "store/postgres/track_rows.h"

namespace kerbo::testing {
namespace {

using store::TopTenEntry;

// The top ten the database gives for a file just imported: its occupied
// places, in the file's order.
std::vector<TopTenEntry> ImportedTop(const std::string& text) {
    // Each place from 1 to kTopListSize is read in turn, and an entry carries no place number, so
    // occupied places after an empty one move up in the result.
    const ini::IniFile file = ini::IniFile::Parse(text);
    std::vector<TopTenEntry> top;
    for (int place = 1; place <= data::kTopListSize; ++place) {
        const data::TopEntry e = data::TopEntryOfFile(file, place);
        // The comparison is strict: a time equal to kEmptyTopTime marks an empty place, and a NaN
        // would be dropped too, since it compares below nothing.
        if (e.time < data::kEmptyTopTime) {
            top.push_back({e.name, e.time, e.vehicleModel, e.vehicleHealth, e.level});
        }
    }
    return top;
}

// One file text with a label for failure messages. A text given as a plain literal ends at its
// first NUL, so such a case would need an explicit length.
struct OddFile {
    const char* what;
    std::string text;
};

// Line endings, comments, key spelling, number forms, duplicate keys and a byte-order mark are
// details that a plain parse and rewrite would lose. Each entry is compared whole, so normalising
// a text here would weaken its case.
const OddFile kOddTracks[] = {
    {"the writer's own file, CRLF",
     "[FileInfo]\r\nVersion=2\r\n[TrackInfo]\r\nDescription=d\r\nDesigner=me\r\nPlayCount=3\r\n"
     "Interior=0\r\n[CheckpointInfo]\r\nCount=2\r\nCheckpoint1=1.000000,2.000000,3.000000,"
     "4.000000\r\nCheckpoint2=5.000000,6.000000,7.000000,8.000000\r\n[ObjectInfo]\r\nCount=1\r\n"
     "Object1=1225,1.000000,2.000000,3.000000,0.000000,0.000000,45.000000,300.000000\r\n"
     "[LevelInfo]\r\nData=90.000,100|0.000,200\r\nFailedScoreFix=-50\r\n[PlayerTopInfo]\r\n"
     "1=Kaito,42.250,411,980.000,2\r\n2=NULL,2147483648.000,0,0.000,0\r\n"},
    {"comments, blank lines, unknown keys and sections, LF",
     "; made by hand\n[TrackInfo]\nDesigner=me\nColour=red\n\n[Notes]\nwho=knows\n"
     "[CheckpointInfo]\n; the start\nCount=2\nCheckpoint1=1,2,3,4\nCheckpoint2=5,6,7,8\n"
     "[LevelInfo]\nData=90,100|60,200\n"},
    {"hand-edited numbers and spellings",
     "[trackinfo]\n  PlayCount = 012 \nINTERIOR=0x10\nDescription=\"  padded  \"\n"
     "[CheckpointInfo]\ncount=2\ncheckpoint1=-1e2,2.5,3,4\nCheckPoint2= 5,6,7,8,9\n"
     "[LevelInfo]\nData=90,100\nFailedScoreFix=-5x\n[PlayerTopInfo]\n1=a,b,42.25,411,980,2\n"
     "2=Mira,58.9,541,1000,1\n3=garbage\n"},
    {"counts the lines do not meet (refused as a file, kept as one)",
     "[CheckpointInfo]\r\nCount=5\r\nCheckpoint1=1,2,3,4\r\nCheckpoint3=1,2\r\n[ObjectInfo]\r\n"
     "Count=-1\r\n"},
    {"duplicate keys: the first is the one read",
     "[TrackInfo]\nDesigner=first\nDesigner=second\n[CheckpointInfo]\nCount=1\nCount=2\n"
     "Checkpoint1=1,2,3,4\n"},
    {"a UTF-8 file with its byte-order mark",
     "\xEF\xBB\xBF[TrackInfo]\r\nDescription=\xE6\xB2\x99\xE6\xBC\xA0\r\n"},
    {"nothing at all", ""},
};

class StoreRowsTest : public DataFilesTest {
protected:
    // The base fixture is set up before the levels are chosen. Three levels agree with the three
    // rank counters in the writer's own profile below, and make the profile with the single
    // counter 4 too short.
    void SetUp() override {
        DataFilesTest::SetUp();
        UseLevels(3);
    }
};

// The top ten is passed to TrackFileText separately from the row, so the test derives it from the
// same text. Row and list then both describe the file unchanged, and any difference in the output
// is a key rewritten without need.
TEST_F(StoreRowsTest, AnImportedTrackFileComesBackByteForByte) {
    for (const OddFile& file : kOddTracks) {
        const store::TrackRow row = store::RowOfFileText("t", file.text);
        EXPECT_EQ(store::TrackFileText(row, ImportedTop(file.text)), file.text) << file.what;
    }
}

TEST_F(StoreRowsTest, AChangedColumnSetsItsKeyAlone) {
    // The base text agrees with itself, two checkpoints under Count=2, and has no [PlayerTopInfo].
    // The comment and the [Other] section are there to show that a change elsewhere leaves them
    // and their order alone.
    const std::string text =
        "; kept\r\n[TrackInfo]\r\nDesigner=me\r\nPlayCount=3\r\n[CheckpointInfo]\r\nCount=2\r\n"
        "Checkpoint1=1,2,3,4\r\nCheckpoint2=5,6,7,8\r\n[Other]\r\nx=1\r\n";
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas that capture nothing, so a case has to write
        // its new value inside the lambda.
        void (*change)(store::TrackRow&);
        std::vector<TopTenEntry> top;
        std::string expected;
    };
    // The checkpoints column holds one newline-ended line for each checkpoint. Adding "9,9,9,9\n"
    // makes a third, so Count goes from 2 to 3 and Checkpoint3 follows Checkpoint2. In the last
    // case the row is untouched and the list alone brings a new section at the end, with 42.25
    // written as 42.250 and no line for the empty places.
    const Case cases[] = {
        {"designer",
         [](store::TrackRow& r) { r.designer = "you"; },
         {},
         "; kept\r\n[TrackInfo]\r\nDesigner=you\r\nPlayCount=3\r\n[CheckpointInfo]\r\nCount=2\r\n"
         "Checkpoint1=1,2,3,4\r\nCheckpoint2=5,6,7,8\r\n[Other]\r\nx=1\r\n"},
        {"a checkpoint more, with its count",
         [](store::TrackRow& r) { r.checkpoints += "9,9,9,9\n"; },
         {},
         "; kept\r\n[TrackInfo]\r\nDesigner=me\r\nPlayCount=3\r\n[CheckpointInfo]\r\nCount=3\r\n"
         "Checkpoint1=1,2,3,4\r\nCheckpoint2=5,6,7,8\r\nCheckpoint3=9,9,9,9\r\n[Other]\r\nx=1\r\n"},
        {"a time in the top ten, the empty places as the writer writes them",
         [](store::TrackRow&) {},
         {{"Kaito", 42.25f, 411, 980.0f, 2}},
         "; kept\r\n[TrackInfo]\r\nDesigner=me\r\nPlayCount=3\r\n[CheckpointInfo]\r\nCount=2\r\n"
         "Checkpoint1=1,2,3,4\r\nCheckpoint2=5,6,7,8\r\n[Other]\r\nx=1\r\n[PlayerTopInfo]\r\n"
         "1=Kaito,42.250,411,980.000,2\r\n"},
    };
    for (const Case& c : cases) {
        // The row is made anew for each case, so one case's change cannot show up in the next
        // one's expected text.
        store::TrackRow row = store::RowOfFileText("t", text);
        c.change(row);
        EXPECT_EQ(store::TrackFileText(row, c.top), c.expected) << c.what;
    }
}

// The editor's save through the database writes what the file writer writes.
TEST_F(StoreRowsTest, ARowOfATrackGivesTheWritersFile) {
    const std::string text =
        "; kept\n[TrackInfo]\nDesigner=me\nExtra=1\n[CheckpointInfo]\nCount=3\n"
        "Checkpoint1=1,2,3,4\nCheckpoint2=5.25,6,7,8\nCheckpoint3=9,9,9,9\n[LevelInfo]\n"
        "Data=90,100|60,200|0,300\n[PlayerTopInfo]\n1=Mira,58.875,541,1000,1\n";
    data::Track track;
    // A failed read has to stop the test here, because the lines below index into the checkpoints
    // that the read filled.
    ASSERT_TRUE(data::ReadTrackText(text, data::TrackFilePath("t"), track));
    track.Designer = "you";
    track.checkpoints[1].x = -1.5f;
    // Index 1 is the second place, after Mira. The list below repeats both places by hand, since
    // the row's path takes its top ten as an argument while TrackText takes it from the track; the
    // two must be kept equal.
    track.topList[1] = {"Kaito", 60.5f, 411, 900.0f, 0};
    const std::vector<TopTenEntry> top = {{"Mira", 58.875f, 541, 1000.0f, 1},
                                          {"Kaito", 60.5f, 411, 900.0f, 0}};
    // With the old text as document the edits go into an existing file; with an empty one the file
    // is written from nothing. Both paths have to agree with TrackText in both cases.
    for (const std::string& document : {text, std::string()}) {
        EXPECT_EQ(store::TrackFileText(store::RowOfTrack(track, document), top),
                  data::TrackText(track, document));
    }
}

const OddFile kOddProfiles[] = {
    {"the writer's own file, CRLF",
     "[FileInfo]\r\nVersion=2\r\n[PlayerInfo]\r\nDescription=d\r\nTotalScore=500\r\n"
     "RankedScore=300\r\nPlayCount=7\r\nFinishedCount=5\r\nTopRanks=2\r\n"
     "TrackTotalRanks=1,1,3\r\nTrackRankedRanks=0,1,1\r\n[EventInfo]\r\n"
     "Data=Harbour,42.250|Desert,95.125\r\n"},
    {"no version, no lists, a comment",
     "; by hand\n[PlayerInfo]\nDescription=<script>alert(2)</script>\n"},
    {"hand-edited lists and times",
     "[PlayerInfo]\nTotalScore= 0500\nTrackTotalRanks=1, 1,3,0,7\nTrackRankedRanks=\n"
     "[EventInfo]\nData=Harbour,42.25|broken|Desert,95.1254,extra\n[Mine]\nk=v\n"},
    {"too few counters for the settings", "[PlayerInfo]\r\nTrackTotalRanks=4\r\n"},
};

// Unlike a track, a career needs no second argument: the StoredCareer alone has to bring back even
// the broken event entry and the spaces inside the lists.
TEST_F(StoreRowsTest, AnImportedProfileComesBackByteForByte) {
    for (const OddFile& file : kOddProfiles) {
        const store::StoredCareer career = store::CareerOfFileText(file.text);
        EXPECT_EQ(store::CareerFileText(career), file.text) << file.what;
    }
}

TEST_F(StoreRowsTest, ACareerWithoutADocumentIsTheWritersFile) {
    data::Career slot;
    slot.TotalScore = 5;
    slot.TrackTotalRanks = {1, 0, 2};
    slot.EventInfo = {{"Harbour", 42.25f}, {"a,b", 1.0f}};
    // The empty second member is the document, so the text has to be built from the profile's
    // values alone. In the Data list a comma parts name from time, which is why "a,b" cannot be
    // written there.
    store::StoredCareer career{slot, {}};
    // A track name with a separator stays out, as the file writer leaves it out.
    EXPECT_EQ(store::CareerFileText(career), data::ProfileText(slot, ""));
}

// 0.0005 seconds is half a millisecond and rounds up to 1. 3.0e38 seconds is far beyond a 64-bit
// count of milliseconds, so the result is held at 9000000000000000 with the sign kept; converting
// such a float directly would be undefined behaviour.
TEST(TimeMilliseconds, RoundsAndStaysInRange) {
    EXPECT_EQ(store::TimeMilliseconds(42.25f), 42250);
    EXPECT_EQ(store::TimeMilliseconds(0.0005f), 1);
    EXPECT_EQ(store::TimeMilliseconds(-1.5f), -1500);
    EXPECT_EQ(store::TimeMilliseconds(3.0e38f), 9000000000000000);
    EXPECT_EQ(store::TimeMilliseconds(-3.0e38f), -9000000000000000);
}

}  // namespace
}  // namespace kerbo::testing
