/*
 * Holds the fast track reader, data::ScanTrackText, to the slower reference, data::ReadTrackText:
 * on the same bytes both must give the same verdict, console lines and track. The texts are files
 * from the source tree, texts from the track writer, and a table of odd ones made by changing
 * parts of one small valid track. The ListFields tests do the same one level down, comparing the
 * field readers bit for bit with FieldToFloat and FieldToInt, also where a field is followed by
 * bytes that are not its own. The last test goes through store::ScanTrackDirectory, to see that
 * the catalogue is filled with the same result.
 */
#include "data/track_scan.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/ini_lists.h"
#include "data/list_fields.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "data_files_fixture.h"
#include "store/ini/track_files.h"
#include "support/track_difference.h"

namespace kerbo::testing {
namespace {

using Lines = std::vector<std::string>;

// Handed to both readers with the text, so a console line that names the file reads the same from
// either. The text itself is passed in memory.
constexpr const char* kPath = "scriptfiles/Kerbo/Tracks/t.ini";

class TrackScanTest : public DataFilesTest {
protected:
    // What one reader made of a text. The lines are a copy of the log, since the next reader's run
    // clears it.
    struct Reading {
        bool accepted = false;
        data::Track track;
        Lines lines;
    };
    // Clears the log before the reader runs, so the lines kept are that run's alone. The reader is
    // called with the text, the path and a fresh track, which leaves nothing of one reading in the
    // next.
    template <typename Reader>
    Reading ReadWith(const Reader& reader, const std::string& text) {
        Reading reading;
        log.clear();
        reading.accepted = reader(text, kPath, reading.track);
        reading.lines = log;
        return reading;
    }
    // Both readers on the same bytes, with 0 to 4 levels in the settings:
    // the same verdict, the same console lines, and for an accepted file the
    // same track.
    void ExpectSameReading(const std::string& text, const std::string& what) {
        // The small track's level data has four entries, so 0 to 4 levels go from none of them in
        // use to all. The settings are changed before both readers run, never between them.
        for (int levels = 0; levels <= 4; ++levels) {
            UseLevels(levels);
            const Reading reference =
                ReadWith([](const std::string& t, const std::string& p,
                            data::Track& track) { return data::ReadTrackText(t, p, track); },
                         text);
            const Reading scanned =
                ReadWith([](const std::string& t, const std::string& p,
                            data::Track& track) { return data::ScanTrackText(t, p, track); },
                         text);
            EXPECT_EQ(scanned.accepted, reference.accepted) << what << ", levels " << levels;
            EXPECT_EQ(scanned.lines, reference.lines) << what << ", levels " << levels;
            // After a refusal the track is not compared, so the two readers may leave it filled to
            // different points. An empty difference means equal tracks; otherwise the text shows
            // in the failure.
            if (reference.accepted && scanned.accepted) {
                EXPECT_EQ(test_support::TrackDifference(scanned.track, reference.track), "")
                    << what << ", levels " << levels;
            }
        }
    }
};

// Opened as binary so that CR LF pairs reach the readers as they are in the file; text mode would
// turn them into LF on Windows.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The track files kept in the tree: the scenarios' tracks before and after,
// kerbo-track's fixtures and the fuzz corpora.
std::vector<std::filesystem::path> TrackFilesInTheTree() {
    const std::filesystem::path tests = std::filesystem::path(KERBO_SOURCE_DIR) / "tests";
    std::vector<std::filesystem::path> files;
    // Only .ini files directly in a directory named Tracks are taken, which leaves out other .ini
    // files below these roots. A root that is missing makes the iterator throw, so the test fails
    // instead of running on fewer files.
    for (const char* root : {"e2e", "track/fixtures"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tests / root)) {
            if (entry.is_regular_file() && entry.path().extension() == ".ini" &&
                entry.path().parent_path().filename() == "Tracks") {
                files.push_back(entry.path());
            }
        }
    }
    // Corpus files are taken whatever their name or extension, and without going into
    // subdirectories. They need not be valid tracks: a text that both readers refuse with the same
    // lines also counts as agreement.
    for (const char* corpus : {"fuzz/corpus/track-file", "fuzz/corpus/track-scan"}) {
        for (const auto& entry : std::filesystem::directory_iterator(tests / corpus)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    return files;
}

TEST_F(TrackScanTest, EveryTrackFileInTheTreeReadsAsTheReferenceReadsIt) {
    const std::vector<std::filesystem::path> files = TrackFilesInTheTree();
    ASSERT_GE(files.size(), 40u);  // the tree holds them: none went missing
    for (const auto& file : files) ExpectSameReading(ReadBytes(file), file.string());
}

// The track writer's own files, as large as the catalogue's largest.
TEST_F(TrackScanTest, WrittenTracksReadAsTheReferenceReadsThem) {
    for (const int checkpoints : {2, 12, 100}) {
        data::Track track;
        track.version = 2;
        track.name = "t";
        track.Description = "A track";
        track.Designer = "Builder";
        track.PlayCount = 9;
        track.checkpointCount = static_cast<std::uint32_t>(checkpoints);
        for (int i = 1; i <= checkpoints; ++i) {
            // Most of these values have no exact short decimal form, so the writer's rounding
            // comes into play. Checkpoint 1 is about 1500.62, -1201.5, 13.75 and 8; the third
            // value shrinks as the number grows, which varies the digits before the point.
            track.checkpoints.push_back({1500.25f + static_cast<float>(i) * 0.37f,
                                         -1200.5f - static_cast<float>(i),
                                         13.75f / static_cast<float>(i), 8.0f});
        }
        // Twice as many objects as checkpoints, up to 200, so their numbered keys run from one
        // digit to three. Negative, zero and fractional fields come in the same line.
        track.objectCount = static_cast<std::uint32_t>(checkpoints * 2);
        for (int i = 1; i <= checkpoints * 2; ++i) {
            const float f = static_cast<float>(i);
            track.objects.push_back(
                {1200 + i % 37, f * 3.3f, -f, 0.1f * f, 0, -0.5f * f, 90.0f + f / 7.0f, 300});
        }
        track.levelInfo.levels = {{50, 300.0f}, {80, 240.5f}, {10, 0.0f}, {7, 99.125f}};
        track.topList[0] = {"Racer", 96.5f, 411, 1000.0f, 1};
        // Holds for the writing only: TrackText runs with four levels in the settings, and
        // ExpectSameReading then sets 0 to 4 itself for the reading.
        UseLevels(4);
        ExpectSameReading(data::TrackText(track, ""), std::to_string(checkpoints));
    }
}

// A valid small track whose parts the odd files change.
std::string Track(const std::string& checkpoints =
                      "[CheckpointInfo]\nCount=2\n"
                      "Checkpoint1=1,2,3,4\nCheckpoint2=5,6,7,8\n",
                  const std::string& rest = "") {
    // The first argument replaces the whole checkpoint section, header included. The second lands
    // behind the top list, so lines without a header, such as "3=A,B,1,2,3,4", still belong to
    // [PlayerTopInfo], while one that starts with "[TrackInfo]" opens a second section of that
    // name.
    return "[FileInfo]\nVersion=2\n[TrackInfo]\nDescription=d\nDesigner=me\nPlayCount=4\n"
           "Interior=7\n" +
           checkpoints +
           "[ObjectInfo]\nCount=1\nObject1=1234,1.5,2,3,4,5,6,300\n"
           "[LevelInfo]\nData=300.000,50|0,10|120.5,20|60,5\nFailedScoreFix=-5\n"
           "[PlayerTopInfo]\n1=Ann,61.250,411,950.500,1\n2=Bob,70\n" +
           rest;
}

// Gives the lines their section header. Track takes its first argument as it is, so lines passed
// without this would fall into [TrackInfo].
std::string Checkpoints(const std::string& lines) { return "[CheckpointInfo]\n" + lines; }

// Replaces every occurrence and goes on behind the text put in, so "\n" to "\r\n" does not find
// its own line feed again. The text to find must not be empty, or the loop would not end. If it
// does not occur, the text comes back unchanged and the case tests the plain track without notice.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_F(TrackScanTest, OddFilesReadAsTheReferenceReadsThem) {
    // Long enough to push what follows past a limit of 1,023 bytes: in "1,2," + these + ",4" the
    // last comma comes after 1,104 bytes.
    const std::string longDigits(1100, '7');
    const std::string padding1019(1019, '0');  // "1,2,3," + this = 1,025 bytes
    // Built with its length, because a string made from the literal alone would end at the NUL and
    // be empty.
    const std::string nul("\0", 1);
    // Many cases sit on a limit. "1,2,3," with 1,017 digits is 1,023 bytes; four written numbers
    // with their commas are 36 bytes, so 987 and 988 more give 1,023 and 1,024. After 1,022
    // letters a two-byte character takes bytes 1,023 and 1,024 and is split by the limit; after
    // 1,021 it just fits. 4294967298 is 2^32 + 2, which becomes 2 if cut to 32 bits, both as a
    // count and as a checkpoint's number.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"plain", Track()},
        {"duplicated keys",
         Track(Checkpoints("Count=2\nCount=3\nCheckpoint1=1,2,3,4\nCheckpoint1=9,9,9,9\n"
                           "Checkpoint2=5,6,7,8\nCheckpoint2=1\n"),
               "[TrackInfo]\nDescription=late\n")},
        {"duplicated sections",
         Track() + "[CheckpointInfo]\nCount=3\nCheckpoint3=1,1,1,1\n[checkpointinfo]\nCount=9\n"},
        {"the first of duplicated sections is short", "[CheckpointInfo]\nCount=1\n" + Track()},
        {"keys out of order",
         Track(Checkpoints("Checkpoint3=3,3,3,3\nCheckpoint1=1,2,3,4\nCount=3\n"
                           "Checkpoint2=5,6,7,8\nCheckpoint3=9,9,9,9\n"))},
        {"a repeat after a line out of order",
         Track(Checkpoints("Count=3\nCheckpoint1=1,1,1,1\nCheckpoint3=3,3,3,3\n"
                           "Checkpoint2=2,2,2,2\nCheckpoint3=4,4,4,4\nCheckpoint1=5,5,5,5\n"))},
        {"a short line first, a good one after",
         Track(Checkpoints("Count=2\nCheckpoint1=1,2,3\nCheckpoint1=1,2,3,4\n"
                           "Checkpoint2=5,6,7,8\n"))},
        {"CR only", Replace(Track(), "\n", "\r")},
        {"CRLF", Replace(Track(), "\n", "\r\n")},
        {"mixed line ends",
         Replace(Replace(Track(), "Checkpoint1", "\rCheckpoint1"), "Object1", "\r\n\n\rObject1")},
        {"no line end at the end", Track().substr(0, Track().size() - 1)},
        {"byte-order mark", "\xEF\xBB\xBF" + Replace(Track(), "=d\n", "=\xE6\xB2\x99\n")},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + Track()},
        {"byte-order mark, no UTF-8", "\xEF\xBB\xBF" + Replace(Track(), "=d\n", "=\xB0\xA1\n")},
        {"mark not at the start", "\n\xEF\xBB\xBF" + Track()},
        {"description of 1,023 bytes",
         Replace(Track(), "=d\n", "=" + std::string(1023, 'x') + "\n")},
        {"description of 1,024 bytes",
         Replace(Track(), "=d\n", "=" + std::string(1024, 'x') + "\n")},
        {"description of 5,000 bytes",
         Replace(Track(), "=d\n", "=" + std::string(5000, 'x') + "\n")},
        {"GBK character across the 1,023rd byte",
         Replace(Track(), "=d\n", "=" + std::string(1022, 'x') + "\xB0\xA1yz\n")},
        {"GBK character ending at the 1,023rd byte",
         Replace(Track(), "=d\n", "=" + std::string(1021, 'x') + "\xB0\xA1yz\n")},
        {"lone lead bytes before the cut",
         Replace(Track(), "=d\n", "=" + std::string(1020, '\x81') + "abcdef\n")},
        {"checkpoint of 1,023 bytes",
         Track(Checkpoints("Count=2\nCheckpoint1=1,2,3," + std::string(1017, '4') +
                           "\nCheckpoint2=5,6,7,8\n"))},
        {"checkpoint of 1,025 bytes", Track(Checkpoints("Count=2\nCheckpoint1=1,2,3," +
                                                        padding1019 + "\nCheckpoint2=5,6,7,8\n"))},
        {"a checkpoint's last comma beyond the buffer",
         Track(
             Checkpoints("Count=2\nCheckpoint1=1,2," + longDigits + ",4\nCheckpoint2=5,6,7,8\n"))},
        {"a cut inside a number",
         Track(Checkpoints("Count=2\nCheckpoint1=1,2,3,4" + std::string(1014, ' ') + "5" +
                           "\nCheckpoint2=5,6,7,8\n"))},
        {"missing checkpoints", Replace(Track(), "[CheckpointInfo]", "[Elsewhere]")},
        {"missing objects", Replace(Track(), "[ObjectInfo]", "[Elsewhere]")},
        {"missing levels", Replace(Track(), "[LevelInfo]", "[Elsewhere]")},
        {"missing file and track info",
         Replace(Replace(Track(), "[FileInfo]", "[X]"), "[TrackInfo]", "[Y]")},
        {"quoted values",
         Track(Checkpoints("Count=\"2\"\nCheckpoint1=\"1,2,3,4\"\nCheckpoint2='5,6,7,8'\n"),
               "[TrackInfo]\n")},
        {"unmatched quotes",
         Track(Checkpoints("Count=2\nCheckpoint1=\"1,2,3,4\nCheckpoint2=5,6,7,8'\n"))},
        {"quoted description", Replace(Track(), "=d\n", "=\" spaced \"\n")},
        {"a quote alone", Replace(Track(), "=d\n", "=\"\n")},
        {"blanks around '=' and in brackets",
         Track("[ CheckpointInfo\t]  \n  Count = 2 \n\tCheckpoint1\t=\t1,2,3,4\t\n"
               "Checkpoint2 =5,6,7,8 \n")},
        {"blanks inside the fields",
         Track(Checkpoints("Count=2\nCheckpoint1= 1 , 2,\t3 ,4\nCheckpoint2=5,6,7,8\n"))},
        {"blanks inside a name", Track(Checkpoints("Count=2\nCheck point1=1,2,3,4\n"))},
        {"upper and lower case names",
         Replace(Replace(Track(), "[CheckpointInfo]", "[CHECKPOINTinfo]"),
                 "Checkpoint2=", "cHECKPOINT2=")},
        {"numbered keys with leading zeros",
         Track(Checkpoints("Count=2\nCheckpoint01=1,2,3,4\nCheckpoint1=1,2,3,4\n"
                           "Checkpoint02=5,6,7,8\n"))},
        {"number zero and huge numbers",
         Track(Checkpoints("Count=2\nCheckpoint0=1,2,3,4\nCheckpoint1=1,2,3,4\n"
                           "Checkpoint99999999999=1,2,3,4\nCheckpoint4294967298=1,1,1,1\n"
                           "Checkpoint2=5,6,7,8\n"))},
        {"counts beyond the lines", Track(Checkpoints("Count=5\nCheckpoint1=1,2,3,4\n"))},
        {"count beyond the file",
         Track(Checkpoints("Count=2000000000\nCheckpoint1=1,2,3,4\nCheckpoint2=1,2,3,4\n"))},
        {"count below the lines",
         Track(Checkpoints("Count=2\nCheckpoint1=1,2,3,4\nCheckpoint2=5,6,7,8\n"
                           "Checkpoint3=9,9,9,9\n"))},
        {"negative counts", Track(Checkpoints("Count=-1\nCheckpoint1=1,2,3,4\n"))},
        {"negative object count", Replace(Track(), "Count=1\nObject1", "Count=-3\nObject1")},
        {"object count beyond", Replace(Track(), "Count=1\nObject1", "Count=2\nObject1")},
        {"count in other forms", Track(Checkpoints("Count= +0x2\nCheckpoint1=1,2,3,4\n"
                                                   "Checkpoint2=5,6,7,8\n"))},
        {"count wrapping", Track(Checkpoints("Count=4294967298\nCheckpoint1=1,2,3,4\n"
                                             "Checkpoint2=5,6,7,8\n"))},
        {"one checkpoint", Track(Checkpoints("Count=1\nCheckpoint1=1,2,3,4\n"))},
        {"no checkpoint", Track(Checkpoints("Count=0\n"))},
        {"NUL bytes",
         Track(Checkpoints("Count=2" + nul + "7\nCheckpoint1=1" + nul + ",2,3,4\nCheck" + nul +
                           "point2=5,6,7,8\nCheckpoint2=5,6,7," + nul + "\n"),
               "[PlayerTopInfo" + nul + "]\n")},
        {"NUL in a header", Replace(Track(), "[ObjectInfo]", "[Object" + nul + "Info]")},
        {"lines before the first section",
         "Count=5\nCheckpoint1=9,9,9,9\nDescription=early\n" + Track()},
        {"comments",
         Replace(Track(), "Checkpoint1=", ";Checkpoint1=0,0,0,0\n  ; x=y\nCheckpoint1=")},
        {"a bracket line without its close",
         Replace(Track(), "Checkpoint1=", "[Checkpoint1=0,0,0,0\nCheckpoint1=")},
        {"a header with text after it", Replace(Track(), "[ObjectInfo]", "[ObjectInfo] x=1")},
        {"a header whose close is a trail byte",
         Replace(Track(), "[ObjectInfo]", "[ObjectInfo\x81]")},
        {"a header with a double-byte name", Replace(Track(), "[ObjectInfo]", "[\xB0\xA1]")},
        {"a key with '=' in the value",
         Track(Checkpoints("Count=2\nCheckpoint1==1,2,3,4\nCheckpoint2=5,6,7,8=\n"))},
        {"a line without '='", Replace(Track(), "Designer=me", "Designer me")},
        {"extra fields", Track(Checkpoints("Count=2\nCheckpoint1=1,2,3,4,5,6\n"
                                           "Checkpoint2=5,6,7,8,\n"))},
        {"empty fields", Track(Checkpoints("Count=2\nCheckpoint1=,,,\nCheckpoint2=\n"))},
        {"numbers in other forms",
         Track(Checkpoints("Count=3\nCheckpoint1=1e3,+5, 7,.5\nCheckpoint2=-.5,1.5.5,0x10,inf\n"
                           "Checkpoint3=nan,3.4e39,1e-50,-0\n"))},
        {"long and odd numbers",
         Track(Checkpoints("Count=3\nCheckpoint1=123456789012345678901234,0.1234567890123,"
                           "12345678.5,-99999999\nCheckpoint2=1048576.0625,16777217,"
                           "0.000000001,-0.000000\nCheckpoint3=00001.5000000,7.,-,--1\n"))},
        {"odd model ids", Replace(Track(), "Object1=1234,",
                                  "Object1=99999999999,1,2,3,4,5,6,7\nObject1=-2147483649,")},
        {"model ids in other forms", Replace(Track(), "Object1=1234,", "Object1= +12a,")},
        {"seven object fields",
         Replace(Track(), "Object1=1234,1.5,2,3,4,5,6,300", "Object1=1234,1.5,2,3,4,5,6")},
        {"level data variants", Replace(Track(), "Data=300.000,50|0,10|120.5,20|60,5",
                                        "Data=|300,50,9||abc|1.5,2,3|,|7,\n")},
        {"no level data", Replace(Track(), "Data=300.000,50|0,10|120.5,20|60,5", "")},
        {"equal time limits",
         Replace(Track(), "Data=300.000,50|0,10|120.5,20|60,5", "Data=60,1|30,2|60,3|30,4")},
        {"version 1", Replace(Track(), "Version=2", "Version=1")},
        {"version 3", Replace(Track(), "Version=2", "Version=3")},
        {"version in other forms", Replace(Track(), "Version=2", "Version= -0x10")},
        {"top list variants", Track() +
                                  "3=A,B,1,2,3,4\n01=X,1,2,3,4\n10=Ten,1,2,3,4\n11=Eleven,1,2,3,4\n"
                                  "4=,,,,\n5=Late,1,2,3,4\n5=Later,1,2,3,4\n  6 = Six ,1,2,3,4 \n"},
        {"top list out of order", Replace(Track(), "1=Ann,61.250,411,950.500,1\n2=Bob,70\n",
                                          "2=Bob,1,2,3,4\n1=Ann,61.250,411,950.500,1\n")},
        {"lists in the writers' form",
         Track(Checkpoints("Count=2\nCheckpoint1=1500.250000,-1200.500000,13.750000,8.000000\n"
                           "Checkpoint2=-0.000000,0.000000,9999999.999999,-1.000000\n"),
               "[ObjectInfo]\nCount=1\nObject1=-1234567,1.000000,2.000000,3.000000,"
               "4.000000,5.000000,6.000000,300.000000\n")},
        {"the writers' form with other decimals and widths",
         Track(Checkpoints("Count=4\nCheckpoint1=1.00000,2.0000000,3.000000,4.000000\n"
                           "Checkpoint2=12345678.000000,1.000000,1.000000,1.000000\n"
                           "Checkpoint3=01.000000,-.500000,5.,1.000000e5\n"
                           "Checkpoint4=1.000000,2.000000,3.000000,4.0000001\n"))},
        {"the writers' form at float midpoints",
         Track(Checkpoints("Count=2\nCheckpoint1=8388608.500000,4194304.250000,"
                           "4194304.750000,8388609.500000\nCheckpoint2=8388608.500001,"
                           "8388608.499999,0.000001,1.000000\n"))},
        {"the writers' form in other texts",
         Track(Checkpoints("Count=3\nCheckpoint1=0x1.000000,inf.000000,nan.000000,+1.000000\n"
                           "Checkpoint2=1.000000,2.000000,3.000000,4.000000 \n"
                           "Checkpoint3=1.000000,2.000000,3.000000,4.000000,\"x\" \t\n"),
               "[ObjectInfo]\nCount=2\nObject1=+1234,1.000000,2.000000,3.000000,4.000000,"
               "5.000000,6.000000,7.000000\nObject2=12345678,1.000000,2.000000,3.000000,"
               "4.000000,5.000000,6.000000,7.000000\n")},
        {"a written checkpoint of 1,023 bytes",
         Track(Checkpoints("Count=2\nCheckpoint1=1.000000,2.000000,3.000000,4.000000," +
                           std::string(987, '5') + "\nCheckpoint2=5,6,7,8\n"))},
        {"a written checkpoint of 1,024 bytes",
         Track(Checkpoints("Count=2\nCheckpoint1=1.000000,2.000000,3.000000,4.000000," +
                           std::string(988, '5') + "\nCheckpoint2=5,6,7,8\n"))},
        {"a written checkpoint whose last field the buffer cuts",
         Track(Checkpoints("Count=2\nCheckpoint1=" + std::string(1015, '0') +
                           "1.000000,2.000000,3.000000,4.000000\nCheckpoint2=5,6,7,8\n"))},
        {"written lines at the end of the text",
         Track() + "[CheckpointInfo]\nCount=1\n[ObjectInfo]\nCount=9\n"
                   "Object1=1,1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000"},
        {"an unusable line between usable ones",
         Track(Checkpoints("Count=4\nCheckpoint1=1.000000,2.000000,3.000000,4.000000\n"
                           "Checkpoint2=1,2\nCheckpoint3=5.000000,6.000000,7.000000,8.000000\n"
                           "Checkpoint4=1\nCheckpoint5=9,9,9,9\n"))},
        {"counts after their lines",
         Track(Checkpoints("Checkpoint1=1.000000,2.000000,3.000000,4.000000\n"
                           "Checkpoint2=1.000000,2.000000,3.000000,4.000000\nCount=2\n"))},
        {"numbered keys of seven to eleven digits",
         Track(Checkpoints("Count=2\nCheckpoint1=1,2,3,4\nCheckpoint1234567=1,1,1,1\n"
                           "Checkpoint12345678=1,1,1,1\nCheckpoint12345678901=1,1,1,1\n"
                           "Checkpoint0000002=1,1,1,1\nCheckpoint2=5,6,7,8\n"))},
        {"nothing", ""},
        {"only blanks", " \t\r\n\n"},
    };
    // The name goes into each failure together with the number of levels, as all cases share the
    // same few checks.
    for (const auto& c : cases) ExpectSameReading(c.text, c.what);
}

// The field readers against FieldToFloat and FieldToInt on the same fields,
// as they lie in a text: followed by the next field, by a line end, or by
// the end of the text.
TEST(ListFields, ReadWhatTheGeneralReadersRead) {
    // Plain short decimals stand beside forms that need care: no digits, signs, blanks, exponents,
    // hex, infinities, values out of range, the limits of a 32-bit integer and bytes above 0x7F.
    // Each goes through both the float and the integer reader, whichever it looks made for.
    const char* const fields[] = {
        "0",
        "-0",
        "0.000000",
        "-0.000000",
        "1500.250000",
        "-1200.5",
        "13.75",
        "9999999.9999999",
        "1234567.1234567",
        "12345678.5",
        "1.12345678",
        "1048576.0625",
        "16777217",
        "0.1",
        "7.",
        ".5",
        "-.5",
        "-",
        "",
        "+5",
        " 5",
        "5 ",
        "1e3",
        "1.5e",
        "0x10",
        "inf",
        "nan",
        "3.4e39",
        "1e-50",
        "1.5.5",
        "--1",
        "00001.5000000",
        "2147483647",
        "-2147483648",
        "99999999999",
        "1234567",
        "-1234567",
        "12a",
        "\xB0\xA1",
        "5\x80",
    };
    for (const char* field : fields) {
        for (const char* after : {",", "\r\n", "\n", ""}) {
            const std::string text = std::string(field) + after;
            const char* const begin = text.data();
            // The end bounds the field and the readable limit bounds the text behind it. With
            // nothing after the field the two are equal, so a reader that loads several bytes at
            // once has no room beyond the field.
            const char* const end = begin + std::strlen(field);
            const char* const readable = begin + text.size();
            const float expected = data::FieldToFloat(field);
            const float got = data::FloatField(begin, end, readable);
            // Compared as bytes, not with ==, which would take -0 for 0 and find a NaN unequal to
            // itself.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << field << " " << got;
            EXPECT_EQ(data::IntField(begin, end, readable), data::FieldToInt(field)) << field;
            // Padded, so that the word readers are the ones that read it.
            const std::string padded = text + std::string(32, '9');
            const float wordGot = data::FloatField(padded.data(), padded.data() + (end - begin),
                                                   padded.data() + padded.size());
            EXPECT_EQ(std::memcmp(&wordGot, &expected, sizeof got), 0) << field;
            EXPECT_EQ(data::IntField(padded.data(), padded.data() + (end - begin),
                                     padded.data() + padded.size()),
                      data::FieldToInt(field))
                << field;
        }
    }
}

// Every float the writers write in a range of coordinates, read back.
TEST(ListFields, WrittenCoordinatesReadBitForBit) {
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same 20,000 values
    // in every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Taken as signed and divided by 65,536, the 32 bits spread over -32,768 to 32,768, with
        // fractions.
        const float value = static_cast<float>(static_cast<std::int32_t>(state)) / 65536.0f;
        // With 0 decimals the text has no point at all, with 6 it has the form of "1500.250000".
        for (const int decimals : {0, 3, 6}) {
            const std::string text =
                data::FormatFixed(value, decimals) + "," + std::string(16, '0');
            // The field ends at the comma; the 16 zeros behind it are there to be readable only.
            // The reference gets the field cut out, so nothing behind the comma can reach it.
            const char* const end = text.data() + text.find(',');
            const float expected = data::FieldToFloat(text.substr(0, text.find(',')));
            const float got = data::FloatField(text.data(), end, text.data() + text.size());
            ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
        }
    }
}

// The writers' form read where it lies: a number it takes ends its field
// and reads as FieldToFloat reads the field; the writers' own texts are
// taken.
TEST(ListFields, TheWrittenFormReadsWhatTheGeneralReaderReads) {
    // True means that the number must be taken. False does not mean that it must be refused, since
    // what follows can complete it: "1.00000" with a 5 behind it lies in the text as "1.000005".
    const struct {
        const char* field;
        bool written;
    } cases[] = {
        {"0.000000", true},
        {"-0.000000", true},
        {"1500.250000", true},
        {"-1200.500000", true},
        {"9999999.999999", true},
        {"-9999999.999999", true},
        {"1234567.123456", true},
        {"0.100000", true},
        {"00.000001", true},
        {"8388608.500000", false},
        {"4194304.250000", false},
        {"8388608.500001", true},
        {"12345678.000000", false},
        {"1.00000", false},
        {"1.0000000", false},
        {"1.000000e5", false},
        {".500000", false},
        {"-.500000", false},
        {"5.", false},
        {"-", false},
        {"", false},
        {"+1.000000", false},
        {" 1.000000", false},
        {"0x1.000000", false},
        {"inf.000000", false},
        {"nan.000000", false},
        {"1.00000\xB0", false},
        {"1\x80.000000", false},
        {"--1.000000", false},
        {"1.5.000000", false},
    };
    for (const auto& c : cases) {
        for (const std::string after : {",", "\r\n", "\n", "5", "e", ""}) {
            // Padded: the caller sees to the reach.
            const std::string text = c.field + after + std::string(32, '9');
            float got = 0.0f;
            const char* const end = data::list_words::ReadWrittenFloat(text.data(), got);
            // With a 5 behind it the field has one more decimal, so where the number ends is left
            // open there. It must still be taken, as the check for null below asks.
            if (c.written && after != "5") {
                EXPECT_EQ(end, text.data() + std::strlen(c.field)) << c.field << after;
            }
            // Null is how the reader leaves a number to the general one, which is allowed only for
            // the forms marked false. There is no value to compare then.
            if (end == nullptr) {
                EXPECT_FALSE(c.written) << c.field << after;
                continue;
            }
            // The caller has to provide readable bytes for the reader's reach, so a number that is
            // taken may not be longer than this width.
            EXPECT_LE(end - text.data(), data::list_words::kWrittenWidth) << c.field << after;
            // Read from the bytes taken, not from the table's field, as the two differ when the
            // following bytes became part of the number.
            const float expected = data::FieldToFloat(std::string(text.data(), end));
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                << c.field << after << " " << got;
        }
    }
}

// Decimals at, near and between float midpoints and random ones, with 1 to
// 7 digits on either side of the point: the product with its margin gives
// what the exact readers give, or leaves the number to them.
TEST(ListFields, ShortDecimalsReadAsTheExactReadersReadThem) {
    std::vector<std::string> texts;
    // Floats of 2^k to 2^(k+1) are spaced 2^(k-23); their midpoints have
    // 24 - k decimals, 1 to 7 here; beside them, numbers 1e-7 away.
    std::uint32_t state = 2024;
    // For k = 23 the floats are 1 apart and a midpoint is 8388608.5, with one decimal; for k = 17
    // they are 1/64 apart and a midpoint is 131072.0078125, with seven. Midpoints are the hardest
    // to round, because the smallest error in the product tips them to the wrong neighbour.
    for (int k = 17; k <= 23; ++k) {
        for (int i = 0; i < 4000; ++i) {
            state = state * 1664525u + 1013904223u;
            // The shift leaves 23 bits, which pick one of the 2^23 gaps between neighbouring
            // floats from 2^k to 2^(k+1); the 0.5 goes to its middle. A double holds the sum
            // exactly.
            const double midpoint = std::ldexp(1.0, k) + std::ldexp((state >> 9) + 0.5, k - 23);
            for (const double offset : {0.0, 1e-7, -1e-7}) {
                // Seven decimals make the offset of 1e-7 exactly one unit in the last place, so
                // the three texts are the midpoint and its nearest neighbours in that form.
                texts.push_back(data::FormatFixed(midpoint + offset, 7));
            }
            // The same midpoint, negative and with just the decimals it needs: 24 - k is 1 for k =
            // 23 and 7 for k = 17.
            texts.push_back("-" + data::FormatFixed(midpoint, 24 - k));
        }
    }
    for (int i = 0; i < 100000; ++i) {
        state = state * 1664525u + 1013904223u;
        // One to seven digits before the point and none to seven after it.
        const int whole = 1 + static_cast<int>(state % 7);
        const int decimals = static_cast<int>((state >> 8) % 8);
        std::string text = (state >> 16) % 2 ? "-" : "";
        for (int digit = 0; digit < whole + decimals; ++digit) {
            state = state * 1664525u + 1013904223u;
            // The point is put in just before the first decimal: with 2 digits before and 3 after
            // it goes in at digit 2, as in "12.345". Without decimals the loop ends earlier and
            // the text has no point.
            if (digit == whole) text += '.';
            text += static_cast<char>('0' + (state >> 24) % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        // The comma and the zeros give readable bytes behind the number, which itself ends at
        // text.size().
        const std::string padded = text + "," + std::string(16, '0');
        const float expected = data::FieldToFloat(text);
        const float got = data::FloatField(padded.data(), padded.data() + text.size(),
                                           padded.data() + padded.size());
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
        float fromChars = 0.0f;
        // A second reference from the standard library, which rounds to the nearest float, so a
        // mistake shared by FloatField and FieldToFloat would show too.
        std::from_chars(text.data(), text.data() + text.size(), fromChars);
        ASSERT_EQ(std::memcmp(&got, &fromChars, sizeof got), 0) << text;
    }
}

TEST(ListFields, FieldEndsAreCommasAndTheLineEnd) {
    // The ends are offsets of commas and, for the last field, of the line end or the end of the
    // text. "1,2,3,4" before CR LF gives 1, 3, 5 and 7, and no more if 8 are asked for. Quotes do
    // not hide a comma, an empty text is one field that ends at 0, and a comma at the end of a
    // line starts one more empty field: 29 digits and a comma give 29 and 30.
    const struct {
        std::string text;
        int most;
        std::vector<std::size_t> ends;
    } cases[] = {
        {"1,2,3,4\r\nx", 4, {1, 3, 5, 7}},
        {"1,2,3,4\r\nx", 8, {1, 3, 5, 7}},
        {"1,2,3,4,5,6", 4, {1, 3, 5, 7}},
        {"1500.250000,-1200.500000,13.750000,8.000000\n", 4, {11, 24, 34, 43}},
        {"1 , 2,\t3,4\rx", 4, {2, 5, 8, 10}},
        {"\"1,2\",3", 4, {2, 5, 7}},
        {"", 4, {0}},
        {",,,,,,,,,,,,,,,,,,,,", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"123456789012345678901234567890", 4, {30}},
        {"12345678901234567890123456789,\n", 4, {29, 30}},
    };
    for (const auto& c : cases) {
        // Eight places are enough for the largest limit in the table. Only the first found entries
        // are read below, as the others stay null.
        const char* ends[8] = {};
        const int found =
            data::FindFieldEnds(c.text.data(), c.text.data() + c.text.size(), ends, c.most);
        std::vector<std::size_t> positions;
        for (int i = 0; i < found; ++i) {
            positions.push_back(static_cast<std::size_t>(ends[i] - c.text.data()));
        }
        EXPECT_EQ(positions, c.ends) << c.text;
    }
}

// The scan reads the catalogue: a directory of odd files loads as the
// reference would load it, file by file.
TEST_F(TrackScanTest, TheCatalogueScanReadsWithTheScan) {
    UseLevels(2);
    WriteFile("scriptfiles/Kerbo/Tracks/a.ini", Track());
    // The count says 1 but there is no checkpoint line, so this file is refused and leaves its one
    // line in the log. The a.ini and c.ini beside it differ in their line ends only.
    WriteFile("scriptfiles/Kerbo/Tracks/b.ini", Track(Checkpoints("Count=1\n")));
    WriteFile("scriptfiles/Kerbo/Tracks/c.ini", Replace(Track(), "\n", "\r"));
    log.clear();
    store::ScanTrackDirectory();
    // An ASSERT, as the entries at 0 and 1 are dereferenced below.
    ASSERT_EQ(data::TrackCount(), 2);
    data::Track reference;
    // Read under the same two levels as the scan, or the level data of the two tracks could
    // differ.
    ASSERT_TRUE(data::ReadTrackFile("scriptfiles/Kerbo/Tracks/a.ini", reference));
    EXPECT_EQ(test_support::TrackDifference(*data::TrackAt(0), reference), "");
    // The refused b leaves no gap: c follows a directly, and a track's name is its file's name
    // without the extension.
    EXPECT_EQ(data::TrackAt(1)->name, "c");
    // The only line since the log was cleared, so neither the good files in the scan nor the
    // reference's reading of a.ini logged anything.
    EXPECT_EQ(log, Lines{"\n    > Kerbo: The practical checkpoint count(0) in "
                         "\"scriptfiles/Kerbo/Tracks/b.ini\" is smaller than the specific "
                         "count(1), which is abnormal, skipped."});
}

}  // namespace
}  // namespace kerbo::testing
