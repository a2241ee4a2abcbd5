/*
 * Checks the reading and writing of a single track file: what is refused and with which log line,
 * how odd values are read, and which bytes a save leaves on disk. Most tests compose a text from
 * TrackText, read it through the fixture, and often write the track and read it again. A save
 * works on the text of the file already there, so keys it does not know survive. The later tests
 * count file reads to show when a save can use the text kept from the save before, a state that
 * outlives a single call.
 */
#include "data/track_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "data/track_keys.h"
#include "data/track_scan.h"
#include "data_files_fixture.h"
#include "platform/file_system.h"
#include "reason_line.h"

namespace kerbo::testing {
namespace {

using Lines = std::vector<std::string>;

// The file's name gives the track's name, so a track named "t" is written back to this same path.
constexpr const char* kPath = "scriptfiles/Kerbo/Tracks/t.ini";

// A small valid track; each case swaps one part.
struct TrackText {
    // Left empty on purpose: a file without a version is read as version 2.
    std::string fileInfo = "";
    std::string trackInfo = "[TrackInfo]\nDescription=d\nDesigner=me\nPlayCount=4\nInterior=7\n";
    std::string checkpoints =
        "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\nCheckpoint2=5,6,7,8,99\n";
    std::string objects = "";
    // Two pairs of limit and score, matching the two levels the fixture sets. The second limit, 0,
    // means no limit.
    std::string levels = "[LevelInfo]\nData=300.000,50|0,10\nFailedScoreFix=-5\n";
    std::string top = "";
    std::string Text() const { return fileInfo + trackInfo + checkpoints + objects + levels + top; }
};

class TrackFileTest : public DataFilesTest {
protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        UseLevels(2);
    }
    // Writes the text to the common path and reads it into the given track. The log is cleared in
    // between, so it holds only what this read said.
    bool Read(const TrackText& text, data::Track& track) {
        WriteFile(kPath, text.Text());
        log.clear();
        return data::ReadTrackFile(kPath, track);
    }
};

// Each case breaks one rule, except the first, which breaks two to show that the version is
// checked before the checkpoints and that reading stops at the first refusal.
TEST_F(TrackFileTest, RejectionsLogOneLineInTableOrder) {
    const std::string practical =
        "\n    > Kerbo: The practical checkpoint count(%s) in \"scriptfiles/Kerbo/Tracks/t.ini\" "
        "is smaller than the specific count(%s), which is abnormal, skipped.";
    auto checkpointLine = [&](const char* got, const char* want) {
        std::string line = practical;
        // The second search finds the second "%s", because the first has been replaced by then.
        line.replace(line.find("%s"), 2, got);
        line.replace(line.find("%s"), 2, want);
        return line;
    };
    auto objectLine = [](const char* got, const char* want) {
        return std::string("\n    > Kerbo: The practical object count(") + got +
               ") in \"scriptfiles/Kerbo/Tracks/t.ini\" is smaller than the specific count(" +
               want + "), which is abnormal, skipped.";
    };
    TrackText versionAndNoCheckpoints;
    versionAndNoCheckpoints.fileInfo = "[FileInfo]\nVersion=3\n";
    versionAndNoCheckpoints.checkpoints = "";
    TrackText noCheckpoints;
    noCheckpoints.checkpoints = "[CheckpointInfo]\nCount=0\nCheckpoint1=1,2,3,4\n";
    TrackText shortLine;
    // Three fields do not make a checkpoint, so just one of the two counted is usable.
    shortLine.checkpoints = "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\nCheckpoint2=1,2,3\n";
    TrackText one;
    // The count agrees with the keys here; the track is refused because a race needs at least two
    // checkpoints.
    one.checkpoints = "[CheckpointInfo]\nCount=1\nCheckpoint1=1,2,3,4\n";
    TrackText negative;
    // A negative count reads no checkpoint at all and is reported as 0 against -1.
    negative.checkpoints = "[CheckpointInfo]\nCount=-1\nCheckpoint1=1,2,3,4\n";
    TrackText huge;  // never walks two billion keys
    // Reading ends at the first key that is missing, so the line reports 2 found, however large
    // the count.
    huge.checkpoints =
        "[CheckpointInfo]\nCount=2000000000\nCheckpoint1=1,2,3,4\nCheckpoint2=1,2,3,4\n";
    TrackText sevenFields;
    // An object needs eight fields; with seven it does not count as read.
    sevenFields.objects = "[ObjectInfo]\nCount=1\nObject1=1,2,3,4,5,6,7\n";
    TrackText negativeObjects;
    negativeObjects.objects = "[ObjectInfo]\nCount=-3\nObject1=1,2,3,4,5,6,7,8\n";
    TrackText oneLevel;
    // The piece after the last bar is empty and is no level, which leaves one against the two in
    // the settings.
    oneLevel.levels = "[LevelInfo]\nData=300,50|\n";

    const struct {
        const char* what;
        TrackText text;
        std::string line;
    } cases[] = {
        {"version", versionAndNoCheckpoints,
         "    > Kerbo: The version of \"scriptfiles/Kerbo/Tracks/t.ini\" is beyond the plugin "
         "version, skipped."},
        {"count 0", noCheckpoints,
         "    > Kerbo: The checkpoint count of \"scriptfiles/Kerbo/Tracks/t.ini\" is 0, skipped."},
        {"short line", shortLine, checkpointLine("1", "2")},
        {"count 1", one,
         "\n    > Kerbo: The practical checkpoint count(1) in \"scriptfiles/Kerbo/Tracks/t.ini\" "
         "is smaller than 2, which is abnormal, skipped."},
        {"negative", negative, checkpointLine("0", "-1")},
        {"huge", huge, checkpointLine("2", "2000000000")},
        {"object fields", sevenFields, objectLine("0", "1")},
        {"negative objects", negativeObjects, objectLine("0", "-3")},
        {"levels", oneLevel,
         "\n    > Kerbo: The practical LevelInfo count(1) in \"scriptfiles/Kerbo/Tracks/t.ini\" is "
         "smaller than the specific count(2) in settings, which is abnormal, skipped."},
    };
    for (const auto& c : cases) {
        data::Track track;
        EXPECT_FALSE(Read(c.text, track)) << c.what;
        // Compares the whole log, so a second line for the same file would fail the case as well.
        EXPECT_EQ(log, Lines{c.line}) << c.what;
    }
}

TEST_F(TrackFileTest, AMissingFileIsRejectedSilently) {
    data::Track track;
    EXPECT_FALSE(data::ReadTrackFile("scriptfiles/Kerbo/Tracks/none.ini", track));
    EXPECT_TRUE(log.empty());
}

// Unlike a missing file, a path that exists but cannot be read is reported, followed by a line
// with the system's reason.
TEST_F(TrackFileTest, AFileThatCannotBeReadIsSkippedWithALine) {
    std::filesystem::create_directory(kPath);  // there, but no regular file
    data::Track track;
    EXPECT_FALSE(data::ReadTrackFile(kPath, track));
    EXPECT_THAT(log, ::testing::ElementsAre(
                         "    > Kerbo: Failed to read \"scriptfiles/Kerbo/Tracks/t.ini\", skipped.",
                         DiskReasonLine("Is a directory")));
}

// A ',' in a player's name must not shift the numbers: they are the last
// four fields, the name is all before them.
TEST_F(TrackFileTest, TopListNumbersAreReadFromTheRight) {
    // In the first line the last four fields are 15.250, 411, 1000.000 and 1, so the name is
    // "A,9,1,2,3". The second name holds numbers that would pass for a time, a model, a health and
    // a level if the line were read from the left. The fourth line has only three numbers.
    TrackText text;
    text.top =
        "[PlayerTopInfo]\n1=A,9,1,2,3,15.250,411,1000.000,1\n2=X,0.001,411,1000,0,20.000,1,2.5,0\n"
        "3=Bob,30.000,400,900.000,-1\n4=short,1,2,3\n";
    data::Track track;
    ASSERT_TRUE(Read(text, track));
    EXPECT_EQ(track.topList[0].name, "A,9,1,2,3");
    EXPECT_FLOAT_EQ(track.topList[0].time, 15.25f);
    EXPECT_EQ(track.topList[0].vehicleModel, 411);
    EXPECT_FLOAT_EQ(track.topList[0].vehicleHealth, 1000.0f);
    EXPECT_EQ(track.topList[0].level, 1);
    EXPECT_EQ(track.topList[1].name, "X,0.001,411,1000,0");
    EXPECT_FLOAT_EQ(track.topList[1].time, 20.0f);
    EXPECT_EQ(track.topList[2].name, "Bob");
    EXPECT_EQ(track.topList[2].level, -1);
    EXPECT_EQ(track.topList[3].name, "NULL");  // too few fields: an empty place

    // Writing puts the commas of the name back unescaped, so the second read has to split from the
    // right again.
    track.name = "t";
    ASSERT_TRUE(data::WriteTrackFile(track));
    data::Track again;
    ASSERT_TRUE(data::ReadTrackFile(kPath, again));
    EXPECT_EQ(again.topList[0].name, "A,9,1,2,3");
    EXPECT_FLOAT_EQ(again.topList[0].time, 15.25f);
}

// Numbers beyond the float range read as the largest finite float, so no
// "inf" is ever written (it would read back as 0: a level without limit).
TEST_F(TrackFileTest, NumbersBeyondTheFloatRangeStayFinite) {
    TrackText text;
    // Both signs are tried: -1e308 fits a double but not a float and becomes the lowest finite
    // float, as 1e39 becomes the highest.
    text.checkpoints = "[CheckpointInfo]\nCount=2\nCheckpoint1=-1e308,2,3,4\nCheckpoint2=5,6,7,8\n";
    text.levels = "[LevelInfo]\nData=1e39,50|60,10\n";
    text.top = "[PlayerTopInfo]\n1=Eve,-1e308,411,1e39,0\n";
    data::Track track;
    ASSERT_TRUE(Read(text, track));
    constexpr float kMax = std::numeric_limits<float>::max();
    EXPECT_EQ(track.levelInfo.levels[0].timeLimit, kMax);
    EXPECT_EQ(track.checkpoints[0].x, -kMax);
    EXPECT_EQ(track.topList[0].time, -kMax);
    EXPECT_EQ(track.topList[0].vehicleHealth, kMax);
    track.name = "t";
    ASSERT_TRUE(data::WriteTrackFile(track));
    const std::string written = ReadFile(kPath);
    EXPECT_EQ(written.find("inf"), std::string::npos);
    data::Track again;
    ASSERT_TRUE(data::ReadTrackFile(kPath, again));
    // The largest float is a whole number, so the three decimals of the format lose nothing and it
    // reads back equal.
    EXPECT_EQ(again.levelInfo.levels[0].timeLimit, kMax);
    EXPECT_EQ(again.topList[0].time, -kMax);
}

// The values differ from field to field, so that two fields read in each other's place would show.
TEST_F(TrackFileTest, ReadsEveryField) {
    TrackText text;
    text.objects = "[ObjectInfo]\nCount=1\nObject1=1234,1.5,2,3,4,5,6,300\n";
    // Bob's line has one number instead of four, so place 2 stays as empty as the places the file
    // does not name.
    text.top = "[PlayerTopInfo]\n1=Ann,61.250,411,950.500,1\n2=Bob,70\n";
    data::Track track;
    ASSERT_TRUE(Read(text, track));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(track.version, 2);
    EXPECT_EQ(track.name, "t");
    EXPECT_EQ(track.Description, "d");
    EXPECT_EQ(track.Designer, "me");
    EXPECT_EQ(track.PlayCount, 4);
    EXPECT_EQ(track.Interior, 7);
    ASSERT_EQ(track.checkpointCount, 2u);
    ASSERT_EQ(track.checkpoints.size(), 2u);
    EXPECT_FLOAT_EQ(track.checkpoints[1].size, 8.0f);  // the fifth field is ignored
    ASSERT_EQ(track.objects.size(), 1u);
    EXPECT_EQ(track.objects[0].modelId, 1234);
    EXPECT_FLOAT_EQ(track.objects[0].x, 1.5f);
    EXPECT_FLOAT_EQ(track.objects[0].drawDistance, 300.0f);
    ASSERT_EQ(track.levelInfo.levels.size(), 2u);
    EXPECT_FLOAT_EQ(track.levelInfo.levels[0].timeLimit, 300.0f);
    EXPECT_EQ(track.levelInfo.levels[0].score, 50);
    EXPECT_EQ(track.levelInfo.FailedScoreFix, -5);
    EXPECT_EQ(track.topList[0].name, "Ann");
    EXPECT_FLOAT_EQ(track.topList[0].vehicleHealth, 950.5f);
    EXPECT_EQ(track.topList[0].level, 1);
    EXPECT_EQ(track.topList[1].name, "NULL");  // too few fields: stays empty
    // Places without a key keep the time that marks them empty.
    EXPECT_EQ(track.topList[9].time, data::kEmptyTopTime);
}

// The numbered keys are read in one pass when they stand in order; any
// other arrangement reads as lookups of each name would.
TEST_F(TrackFileTest, NumberedKeysReadAlikeInAnyArrangement) {
    // The cases cover both the single pass and its fallback. "Checkpoint01" is a different name
    // from "Checkpoint1", while case makes no difference, so a later "checkpoint2" is a repeat and
    // loses to the first. A gap in the numbers refuses the track, and so does a key that stands
    // only in a second section of the same name.
    const struct {
        const char* what;
        std::string checkpoints;
        std::vector<float> xs;  // empty: rejected
    } cases[] = {
        {"in order",
         "Count=3\nCheckpoint1=1,0,0,1\nCheckpoint2=2,0,0,1\nCheckpoint3=3,0,0,1\n",
         {1, 2, 3}},
        {"reversed",
         "Count=3\nCheckpoint3=3,0,0,1\nCheckpoint2=2,0,0,1\nCheckpoint1=1,0,0,1\n",
         {1, 2, 3}},
        {"a repeat: the first wins",
         "Count=2\nCheckpoint1=1,0,0,1\nCheckpoint1=9,0,0,1\nCheckpoint2=2,0,0,1\n",
         {1, 2}},
        {"a later repeat",
         "Count=2\nCheckpoint1=1,0,0,1\nCheckpoint2=2,0,0,1\ncheckpoint2=9,0,0,1\n",
         {1, 2}},
        {"names in any case, other keys between",
         "Count=2\nCHECKPOINT1=1,0,0,1\nNote=x\n;c\n\ncheckpoint2 = 2,0,0,1\n",
         {1, 2}},
        {"a leading zero is another name",
         "Count=2\nCheckpoint01=7,0,0,1\nCheckpoint1=1,0,0,1\nCheckpoint2=2,0,0,1\n",
         {1, 2}},
        {"one missing", "Count=3\nCheckpoint1=1,0,0,1\nCheckpoint3=3,0,0,1\n", {}},
        {"more than counted",
         "Count=2\nCheckpoint1=1,0,0,1\nCheckpoint2=2,0,0,1\nCheckpoint3=3,0,0,1\n",
         {1, 2}},
        {"quoted and blank-padded values",
         "Count=2\nCheckpoint1= \"1,0,0,1\" \nCheckpoint2='2,0,0,1'\n",
         {1, 2}},
        {"a value past the reader's buffer is cut",
         "Count=2\nCheckpoint1=1,0,0,1\nCheckpoint2=2,0,0," + std::string(1100, '5') + "\n",
         {1, 2}},
        {"a second section of the name is never read",
         "Count=2\nCheckpoint1=1,0,0,1\n[CheckpointInfo]\nCheckpoint2=2,0,0,1\n",
         {}},
    };
    for (const auto& c : cases) {
        TrackText text;
        text.checkpoints = "[CheckpointInfo]\n" + c.checkpoints;
        data::Track track;
        const bool read = Read(text, track);
        // An empty list of expected values stands for a refusal, so reading must succeed exactly
        // when the list has entries.
        EXPECT_EQ(read, !c.xs.empty()) << c.what;
        if (!read) continue;
        std::vector<float> xs;
        // The x values alone tell which line each checkpoint was read from; the duplicates carry 9
        // and the misnamed key 7.
        for (const data::Checkpoint& checkpoint : track.checkpoints) xs.push_back(checkpoint.x);
        EXPECT_EQ(xs, c.xs) << c.what;
    }
}

// Lines of a megabyte are read through the reader's 1024-byte buffer: the
// texts are cut, the numbers of a list are the ones within the buffer.
TEST_F(TrackFileTest, AMegabyteLineIsCutToTheReadersBuffer) {
    TrackText text;
    text.trackInfo =
        "[TrackInfo]\nDescription=" + std::string(1 << 20, 'd') + "\nDesigner=me\nPlayCount=4\n";
    text.checkpoints = "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4," +
                       std::string(1 << 20, '7') + "\nCheckpoint2=5,6,7,8\n";
    data::Track track;
    ASSERT_TRUE(Read(text, track));
    // One byte of the 1024 goes to the terminator, which leaves 1023 characters.
    EXPECT_EQ(track.Description, std::string(1023, 'd'));
    EXPECT_EQ(track.Designer, "me");
    ASSERT_EQ(track.checkpoints.size(), 2u);
    // The cut falls within the surplus fifth field, so the four numbers before it are whole, and
    // the next key is read from its own line.
    EXPECT_FLOAT_EQ(track.checkpoints[0].size, 4.0f);
    EXPECT_FLOAT_EQ(track.checkpoints[1].x, 5.0f);
}

// The file says Interior=7 in every case, but the key counts only from version 2 on; for version 1
// and for -4 the interior is 0. Old and even negative versions are accepted, only newer ones are
// refused.
TEST_F(TrackFileTest, DefaultsAndVersions) {
    const struct {
        const char* fileInfo;
        int version, interior;
    } cases[] = {
        {"", 2, 7},
        {"[FileInfo]\nVersion=2\n", 2, 7},
        {"[FileInfo]\nVersion=1\n", 1, 0},
        {"[FileInfo]\nVersion=-4\n", -4, 0},
    };
    for (const auto& c : cases) {
        TrackText text;
        text.fileInfo = c.fileInfo;
        data::Track track;
        ASSERT_TRUE(Read(text, track)) << c.fileInfo;
        EXPECT_EQ(track.version, c.version);
        EXPECT_EQ(track.Interior, c.interior);
    }
    // Without a [TrackInfo] section both texts get the placeholder, and a missing [ObjectInfo]
    // means no objects instead of a refusal.
    TrackText bare;
    bare.trackInfo = "";
    data::Track track;
    ASSERT_TRUE(Read(bare, track));
    EXPECT_EQ(track.Description, data::kNoneText);
    EXPECT_EQ(track.Designer, data::kNoneText);
    EXPECT_EQ(track.objectCount, 0u);
}

// A level with limit 0 is kept but left out of the timed list, whose entries remember their level
// number. "300,1|0,2|200,3" thus gives 200 for level 2, then 300 for level 0. Equal limits stay in
// level order, and a limit of -1 counts as timed and sorts first.
TEST_F(TrackFileTest, TimedLevelsAreSortedByLimitThenLevel) {
    UseLevels(3);
    const struct {
        const char* data;
        std::vector<std::pair<float, int>> timed;
        std::size_t levels;
    } cases[] = {
        {"300,1|0,2|200,3", {{200.0f, 2}, {300.0f, 0}}, 3},
        {"300,1|300,2|0,0", {{300.0f, 0}, {300.0f, 1}}, 3},
        {"-1,1|0,0|5,0", {{-1.0f, 0}, {5.0f, 2}}, 3},
        // An empty piece is skipped; the fourth pair is kept but not timed.
        {"10,1||20,2|30,3|40,4", {{10.0f, 0}, {20.0f, 1}, {30.0f, 2}}, 4},
    };
    for (const auto& c : cases) {
        TrackText text;
        text.levels = std::string("[LevelInfo]\nData=") + c.data + "\n";
        data::Track track;
        ASSERT_TRUE(Read(text, track)) << c.data;
        EXPECT_EQ(track.levelInfo.levels.size(), c.levels) << c.data;
        std::vector<std::pair<float, int>> timed;
        // Reduced to pairs of limit and level, the list can be compared whole, order included.
        for (const auto& t : track.levelInfo.timedLevels) timed.emplace_back(t.timeLimit, t.level);
        EXPECT_EQ(timed, c.timed) << c.data;
    }
}

// The real file system, counting the reads of files.
class CountingFileSystem : public platform::FileSystem {
public:
    platform::FileStatus ReadFile(const std::string& path, std::string& contents) override {
        // Counted before the call, so an attempt on a file that does not exist counts too.
        ++reads;
        return real().ReadFile(path, contents);
    }
    // Writes and the other calls pass through uncounted; the tests ask only whether a save had to
    // read.
    platform::FileStatus ReplaceFile(const std::string& path, std::string_view contents) override {
        return real().ReplaceFile(path, contents);
    }
    platform::FileStatus RemoveFile(const std::string& path) override {
        return real().RemoveFile(path);
    }
    platform::FileStatus RenameFile(const std::string& from, const std::string& to) override {
        return real().RenameFile(from, to);
    }
    platform::FileStatus MakeDirectory(const std::string& path) override {
        return real().MakeDirectory(path);
    }
    platform::FileStatus ListDirectory(const std::string& path,
                                       std::vector<platform::DirectoryEntry>& entries) override {
        return real().ListDirectory(path, entries);
    }
    platform::FileStatus Stat(const std::string& path, platform::FileKind& kind) override {
        return real().Stat(path, kind);
    }
    platform::FileStatus Identify(const std::string& path,
                                  platform::FileIdentity& identity) override {
        return real().Identify(path, identity);
    }
    // Open to the tests, which set it back to 0 just before the save they measure.
    int reads = 0;

private:
    // Fetches the platform's file system directly. Going through the one currently in use would
    // lead back to this object once it is installed.
    static platform::FileSystem& real() { return platform::PlatformFiles(); }
};

// Puts the platform's file system back however the test ends, before the
// one it stood for is gone.
struct UsingFileSystem {
    // Keeps only the address inside the platform layer, so the file system has to be declared
    // before this guard and thereby outlive it.
    explicit UsingFileSystem(platform::FileSystem& files) { platform::SetFileSystem(&files); }
    ~UsingFileSystem() { platform::SetFileSystem(nullptr); }
    // A copy would put the platform's file system back when it ended, while the first guard still
    // counts on the replacement.
    UsingFileSystem(const UsingFileSystem&) = delete;
    UsingFileSystem& operator=(const UsingFileSystem&) = delete;
};

// A save of a track whose file still is what the last save wrote changes
// only the keys that changed, in the kept document: no read. A file changed
// on disk meanwhile is read again, and keeps the keys it gained.
TEST_F(TrackFileTest, ASaveOverItsOwnFileChangesOnlyTheChangedKeysWithoutReading) {
    CountingFileSystem files;
    data::Track track;
    ASSERT_TRUE(Read(TrackText{}, track));
    platform::FileIdentity probe;
    // Without identities a save cannot tell whether the file is still its own and has no ground to
    // skip the read, so there is nothing to test. The file was written just above, so a failure
    // here is not a missing file.
    if (files.Identify(kPath, probe) != platform::FileStatus::kOk) {
        GTEST_SKIP() << "this platform's file system tells no file identities";
    }
    const UsingFileSystem using_(files);
    track.name = "t";
    // This first save leaves the kept text behind that the next one builds on.
    ASSERT_TRUE(data::WriteTrackFile(track));
    const std::string first = ReadFile(kPath);

    // From here until the check only the second save runs, so any read would be its own.
    files.reads = 0;
    track.PlayCount = 5;
    track.topList[0] = {"Ann", 12.5f, 411, 900.0f, 1};
    ASSERT_TRUE(data::WriteTrackFile(track));
    EXPECT_EQ(files.reads, 0);
    std::string expected = first;
    // The expected text is the first save with two lines changed, which proves that all other
    // bytes stayed. The lengths 11 and 31 are those of the old texts being replaced.
    expected.replace(expected.find("PlayCount=4"), 11, "PlayCount=5");
    expected.replace(expected.find("1=NULL,2147483648.000,0,0.000,0"), 31,
                     "1=Ann,12.500,411,900.000,1");
    EXPECT_EQ(ReadFile(kPath), expected);

    // Written past the counter and past the track writer, as another program would do it. The file
    // no longer matches the last save, so the kept text must not be used.
    ASSERT_EQ(platform::PlatformFiles().ReplaceFile(kPath, expected + "[Extra]\r\nKey=kept\r\n"),
              platform::FileStatus::kOk);
    track.PlayCount = 6;
    ASSERT_TRUE(data::WriteTrackFile(track));
    // One read fetches the changed file. The new section survives because the save is made over
    // that text and not over the kept one.
    EXPECT_EQ(files.reads, 1);
    const std::string third = ReadFile(kPath);
    EXPECT_NE(third.find("PlayCount=6"), std::string::npos);
    EXPECT_NE(third.find("[Extra]\r\nKey=kept\r\n"), std::string::npos);
}

// A save over the kept text writes the bytes a save through the document
// would write over the file as it is, whatever order, case, line ends and
// odd values the file or the track has.
TEST_F(TrackFileTest, SavesOverTheKeptTextWriteWhatADocumentSaveWrites) {
    CountingFileSystem files;
    platform::FileIdentity probe;
    // An empty file is enough for the probe below, which needs something to identify.
    WriteFile(kPath, "");
    if (files.Identify(kPath, probe) != platform::FileStatus::kOk) {
        GTEST_SKIP() << "this platform's file system tells no file identities";
    }
    // Two files as a person might write them; they differ from the writer's own layout in order,
    // line ends, letter case and extra keys, all of which a save has to respect.
    const std::string byHand[] = {
        // Sections and keys out of the writer's order, LF.
        "[PlayerTopInfo]\n2=Bo,70.000,400,1000.000,1\n[LevelInfo]\nFailedScoreFix=-5\n"
        "Data=300.000,50|0,10\n[CheckpointInfo]\nCheckpoint2=5,6,7,8\nCount=2\n"
        "Checkpoint1=1,2,3,4\n[TrackInfo]\nPlayCount=4\nDesigner=me\nDescription=d\n",
        // CR only, names in other cases, comments and keys of its own, no
        // last line end.
        "; by hand\r[trackinfo]\rDESCRIPTION = d \rplaycount=4\rOwn=1\r[CheckpointInfo]\r"
        "count=2\rcheckpoint1=1,2,3,4\rcheckpoint2=5,6,7,8\r[LevelInfo]\r"
        "Data=300.000,50|0,10",
    };
    for (const std::string& start : byHand) {
        // Both rounds use the same path, so the text kept from the round before has to go first.
        data::ForgetWrittenTracks();
        WriteFile(kPath, start);
        data::Track track;
        ASSERT_TRUE(data::ReadTrackFile(kPath, track)) << start;
        // Neither file has an [ObjectInfo] section, so the first save also has to add one.
        track.objectCount = 1;
        track.objects = {{19, 1, 2, 3, 0, 0, 90, 300}};
        const UsingFileSystem using_(files);
        // This save may read; it only sets up the kept text for the four saves measured below.
        ASSERT_TRUE(data::WriteTrackFile(track));

        // Each save starts from the one before it and changes a little more, until the last goes
        // back to the first state and has to undo everything at once.
        std::vector<data::Track> saves(4, track);
        saves[0].PlayCount = 5;
        saves[0].checkpoints[1].x = -1500.25f;
        saves[0].Description = " spaced ";   // written in quotes
        saves[0].Designer = "two\r\nlines";  // line breaks as blanks
        saves[0].topList[2] = {" Ann", 61.25f, 411, 950.5f, 1};
        saves[1] = saves[0];
        saves[1].objects[0].rz = 180.0f;
        saves[1].Description = "\"quoted\"";
        saves[2] = saves[1];
        saves[2].levelInfo.levels[0].timeLimit = 250.0f;
        // saves[3] is the track as first written.
        for (const data::Track& save : saves) {
            // The expected bytes are made from the file as it stands before this save, so every
            // round is judged on its own. The counter is set to 0 only afterwards.
            const std::string expected = data::TrackText(save, ReadFile(kPath));
            files.reads = 0;
            ASSERT_TRUE(data::WriteTrackFile(save));
            // Checked as well as the bytes: without it a save that read the file again would pass
            // unnoticed.
            EXPECT_EQ(files.reads, 0);
            ASSERT_EQ(ReadFile(kPath), expected) << start;
        }
    }
}

// The kept texts are bounded; the one given up for a new file is the one
// saved least recently, not the first by name: the track raced now, even
// named "a...", keeps saving without a read.
TEST_F(TrackFileTest, AFullKeepGivesUpTheTextSavedLeastRecently) {
    CountingFileSystem files;
    WriteFile(kPath, "");
    platform::FileIdentity probe;
    if (files.Identify(kPath, probe) != platform::FileStatus::kOk) {
        GTEST_SKIP() << "this platform's file system tells no file identities";
    }
    data::Track track;
    ASSERT_TRUE(Read(TrackText{}, track));
    const UsingFileSystem using_(files);
    // Saves the track under the given name and returns how many reads that took: 0 if its text was
    // kept, 1 if not. The play count rises each time, so there is always something new to write.
    const auto save = [&](const std::string& name) {
        track.name = name;
        ++track.PlayCount;
        files.reads = 0;
        EXPECT_TRUE(data::WriteTrackFile(track)) << name;
        return files.reads;
    };
    // Adding 100 gives the names equal length, so their order by name is the order of saving:
    // k100, k101 and so on.
    const auto nameOf = [](std::size_t i) { return "k" + std::to_string(100 + i); };
    // Fills the keep to its limit with k100 as the oldest entry.
    for (std::size_t i = 0; i < data::kKeptTrackTexts; ++i) save(nameOf(i));
    EXPECT_EQ(save(nameOf(0)), 0);  // kept: now the latest
    // The second save made k100 the latest, so k101 is now the oldest and makes room for "z".
    EXPECT_EQ(save("z"), 1);        // new: the keep is full
    // Giving up the first by name would have dropped k100, and this save would need a read.
    EXPECT_EQ(save(nameOf(0)), 0);
    EXPECT_EQ(save(nameOf(1)), 1);  // the one given up
}

// The numbers and texts of the key table go through the writer and both
// readers by their rows alone: a new key of either kind needs no code of
// its own there.
TEST_F(TrackFileTest, EveryNumberAndTextOfTheKeyTableIsWrittenAndReadBack) {
    // Starts from a file that was read, so all the parts outside the table are valid and both
    // readers accept the result.
    data::Track track;
    ASSERT_TRUE(Read(TrackText{}, track));
    track.name = "t";
    // Each row gets a number of its own, so a value that ends up under another key is noticed.
    const auto number = [](const data::TrackKey& key) {
        return static_cast<std::int32_t>(7000 + data::KeyIndex(key));
    };
    const auto text = [](const data::TrackKey& key) { return std::string("text of ") + key.name; };
    for (const data::TrackKey& key : data::kTrackKeys) {
        if (key.kind == data::TrackKeyKind::kInteger) key.number(track) = number(key);
        // The accessors of the row give a reference into the track, so the table serves for
        // setting values as well as for reading them.
        if (key.kind == data::TrackKeyKind::kText) key.text(track) = text(key);
    }
    ASSERT_TRUE(data::WriteTrackFile(track));
    const std::string written = ReadFile(kPath);
    data::Track read;
    data::Track scanned;
    // The two readers fill separate tracks from the same text; one of them missing a key cannot be
    // hidden by the other.
    ASSERT_TRUE(data::ReadTrackText(written, kPath, read));
    ASSERT_TRUE(data::ScanTrackText(written, kPath, scanned));
    for (const data::TrackKey& key : data::kTrackKeys) {
        std::string value;
        if (key.kind == data::TrackKeyKind::kInteger) {
            value = std::to_string(number(key));
            EXPECT_EQ(data::NumberOf(key, read), number(key)) << key.name;
            EXPECT_EQ(data::NumberOf(key, scanned), number(key)) << key.name;
        } else if (key.kind == data::TrackKeyKind::kText) {
            value = text(key);
            EXPECT_EQ(data::TextOf(key, read), value) << key.name;
            EXPECT_EQ(data::TextOf(key, scanned), value) << key.name;
        } else {
            // Keys of other kinds, such as lists, have formats of their own and are checked
            // elsewhere in these tests.
            continue;
        }
        // The line breaks on both sides make it a whole line, so a key that merely ends in the
        // same letters does not match.
        const std::string line = std::string("\n") + key.name + "=" + value + "\n";
        EXPECT_NE(written.find(line), std::string::npos) << key.name;  // the file's LF kept
    }
}

TEST_F(TrackFileTest, WritesKeysInOrderWithTheirNumberFormats) {
    data::Track track;
    track.name = "new";
    // The written file still says Version=2: a save raises an older track to the current format.
    track.version = 1;
    track.Description = "d";
    track.Designer = "me";
    track.PlayCount = 3;
    track.Interior = -1;
    track.checkpointCount = 2;
    track.checkpoints = {{1.5f, -2.0f, 3.25f, 8.0f}, {0, 0, 0, 1}};
    track.objectCount = 1;
    track.objects = {{19, 1, 2, 3, 0, 0, 90, 300}};
    // The score comes first in the struct and second in the file, so {50, 300.0f} is written as
    // "300.000,50". The settings have two levels, and the third is left out.
    track.levelInfo.levels = {{50, 300.0f}, {7, 0.0f}, {1, 1.0f}};  // one beyond the settings
    track.levelInfo.FailedScoreFix = -2;
    track.topList[0] = {"Ann", 61.25f, 411, 950.5f, -1};
    ASSERT_TRUE(data::WriteTrackFile(track));
    // A new file gets CRLF line ends. Coordinates have six decimals, while limits, times and
    // health have three.
    std::string expected =
        "[FileInfo]\r\nVersion=2\r\n"
        "[TrackInfo]\r\nDescription=d\r\nDesigner=me\r\nPlayCount=3\r\nInterior=-1\r\n"
        "[CheckpointInfo]\r\nCount=2\r\n"
        "Checkpoint1=1.500000,-2.000000,3.250000,8.000000\r\n"
        "Checkpoint2=0.000000,0.000000,0.000000,1.000000\r\n"
        "[ObjectInfo]\r\nCount=1\r\n"
        "Object1=19,1.000000,2.000000,3.000000,0.000000,0.000000,90.000000,300.000000\r\n"
        "[LevelInfo]\r\nData=300.000,50|0.000,7\r\nFailedScoreFix=-2\r\n"
        "[PlayerTopInfo]\r\n1=Ann,61.250,411,950.500,-1\r\n";
    // All ten places are written, the empty ones with the name NULL and a time above any real one.
    for (int i = 2; i <= 10; ++i) {
        expected += std::to_string(i) + "=NULL,2147483648.000,0,0.000,0\r\n";
    }
    EXPECT_EQ(ReadFile("scriptfiles/Kerbo/Tracks/new.ini"), expected);
}

TEST_F(TrackFileTest, RoundTripsAndKeepsUnwrittenKeys) {
    TrackText text;
    // The comment and the Author key mean nothing to the plugin; they are there to be found again
    // after the save, with the file's LF line ends.
    text.fileInfo = "; made by hand\n[FileInfo]\nVersion=2\nAuthor=x\n";
    text.checkpoints =
        "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\nCheckpoint2=5,6,7,8\nCheckpoint3=9,9,9,"
        "9\n";
    text.objects = "[ObjectInfo]\nCount=1\nObject1=7,1,2,3,4,5,6,7\n";
    text.top = "[PlayerTopInfo]\n1=Ann,61.250,411,950.500,1\n";
    data::Track first;
    ASSERT_TRUE(Read(text, first));
    first.Description = " \"spaced\" ";  // the reader would trim it
    ASSERT_TRUE(data::WriteTrackFile(first));
    const std::string written = ReadFile(kPath);
    EXPECT_NE(written.find("; made by hand\n"), std::string::npos);
    EXPECT_NE(written.find("Author=x\n"), std::string::npos);
    // The surplus line stays in the file, but with Count=2 it is not read back, as the size of the
    // second track shows.
    EXPECT_NE(written.find("Checkpoint3=9,9,9,9\n"), std::string::npos);  // Count bounds reading
    data::Track second;
    ASSERT_TRUE(data::ReadTrackFile(kPath, second));
    // Reading must leave the file untouched.
    EXPECT_EQ(ReadFile(kPath), written);
    ASSERT_TRUE(data::WriteTrackFile(second));
    // Saving what was just read changes no byte, so repeated loads and saves cannot make a file
    // drift.
    EXPECT_EQ(ReadFile(kPath), written);
    // The outer blanks and the quotes survive only because the writer puts quotes of its own
    // around such a text.
    EXPECT_EQ(second.Description, first.Description);
    EXPECT_EQ(second.topList[0].name, "Ann");
    EXPECT_EQ(second.checkpoints.size(), 2u);
}

TEST_F(TrackFileTest, WritingNeverReadsPastTheListsAfterTheLevelCountGrew) {
    data::Track track;
    track.name = "grown";
    // The writer goes by the shorter of count and list: it writes Count=2 and no third checkpoint,
    // so that the file can be read again.
    track.checkpointCount = 3;  // ran ahead of its list
    track.checkpoints = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    track.levelInfo.levels = {{5, 10.0f}};
    // The settings now ask for four levels while the track has one; a loop up to the number in the
    // settings would run past the list, so one pair is written.
    UseLevels(4);
    ASSERT_TRUE(data::WriteTrackFile(track));
    const std::string written = ReadFile("scriptfiles/Kerbo/Tracks/grown.ini");
    EXPECT_NE(written.find("Count=2\r\n"), std::string::npos);
    EXPECT_EQ(written.find("Checkpoint3"), std::string::npos);
    EXPECT_NE(written.find("Data=10.000,5\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kerbo::testing
