/*
 * Checks how the settings file is read, from its smallest pieces up to the whole load. The first
 * tests take the helpers alone: splitting a list, turning a field into a number, and writing a
 * float with fixed decimals, the last two compared with the standard library's conversions. The
 * SettingsTest cases then write a Settings.ini through the fixture, call LoadSettings() and
 * compare both the global data::settings and the captured log lines. Settings and log outlive a
 * single load, so the loops over several files call ResetSettings() and clear the log before each
 * one.
 */
#include "data/settings.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/ini_lists.h"
#include "data_files_fixture.h"

namespace kerbo::testing {
namespace {

using Lines = std::vector<std::string>;

// The first line logged once a settings file has been found. Its leading line feed is part of the
// expected text, as in the other headings below.
const char* const kLoading = "\n    > Kerbo: Loading \"scriptfiles/Kerbo/Settings.ini\"...";
const char* const kCheck =
    "    > Kerbo: Please check \"scriptfiles/Kerbo/Settings.ini\" and correct it.";

// A text with n separators gives n + 1 items, so the empty text gives one empty item and ",,"
// gives three. Nothing is trimmed: the blank in "b " stays.
TEST(SplitListTest, KeepsEmptyItemsAndBlanks) {
    const struct {
        std::string text;
        char separator;
        Lines items;
    } cases[] = {
        {"", ',', {""}},        {"a", ',', {"a"}},         {"a,b ,c", ',', {"a", "b ", "c"}},
        {"a,", ',', {"a", ""}}, {",,", ',', {"", "", ""}}, {"1,2|3", '|', {"1,2", "3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(data::SplitList(c.text, c.separator), c.items) << c.text;
}

// Parsing stops at the first character that cannot continue the number, so "-7x" is -7 and "0x10"
// is the 0 before the x. The integer form knows no fraction or exponent: "1e3" is 1 as an int but
// 1000 as a float. A leading blank and one sign are accepted, a second sign or a blank after the
// sign is not. Integers past 32 bits stop at the nearest limit.
TEST(NumericFieldTest, TakesTheLongestNumericPrefix) {
    const struct {
        std::string field;
        int asInt;
        float asFloat;
    } cases[] = {
        {"12", 12, 12.0f},
        {" 200", 200, 200.0f},
        {"-7x", -7, -7.0f},
        {"+3", 3, 3.0f},
        {"abc", 0, 0.0f},
        {"", 0, 0.0f},
        {"1.5", 1, 1.5f},
        {"2.9", 2, 2.9f},
        {".5", 0, 0.5f},
        {"1e3", 1, 1000.0f},
        {"1e", 1, 1.0f},
        {"0x10", 0, 0.0f},
        {"inf", 0, 0.0f},
        {"nan", 0, 0.0f},
        {"- 5", 0, 0.0f},
        {"+-5", 0, 0.0f},
        {"-+5", 0, 0.0f},
        {"99999999999", 2147483647, 99999999999.0f},
        {"-99999999999", -2147483647 - 1, -99999999999.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data::FieldToInt(c.field), c.asInt) << c.field;
        EXPECT_FLOAT_EQ(data::FieldToFloat(c.field), c.asFloat) << c.field;
    }
}

// The written form is read by a quick path; every value it reads must be
// the correctly rounded float, bit for bit, as the general reader gives it.
TEST(NumericFieldTest, PlainDecimalsReadBitForBitAsTheGeneralReader) {
    // from_chars leaves its output untouched when the result is out of range, and value would then
    // stay 0. The texts below therefore have to round to a finite float, which even the one just
    // past the largest float does: it lies less than half a step above it.
    const auto general = [](const std::string& text) {
        float value = 0.0f;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    std::vector<std::string> texts = {
        "16777217",  // halfway between two floats: ties to even
        "16777219",
        "0.000000",
        "-0.000000",
        "123456789.123456789",
        "1.00000005960464477539062500",               // halfway at 1 + 2^-24, beyond the quick path
        "0.00000000000000000000000000000000000001",   // below the normal range
        "340282356779733661637539395458142568447.9",  // past the largest float
        "9007199254740993.5",
        "1500.250000",
        "-1200.500000",
        "99999999999999999999",
    };
    // The fixed seed and the wrapping 32-bit arithmetic give the same texts on every run. The top
    // 20 bits less 524288 give whole parts from -524288 to 524287; the first seed becomes
    // 87628868, which shifted by 12 is 21393 and gives -502895.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int whole = static_cast<int>(seed >> 12) - (1 << 19);
        seed = seed * 1664525u + 1013904223u;
        const double fraction = static_cast<double>(seed % 1000000u) / 1e6;
        // The fraction is moved away from zero to keep the whole part: -3 with 0.25 becomes -3.25,
        // where adding it would give -2.75.
        texts.push_back(data::FormatFixed(whole + (whole < 0 ? -fraction : fraction), 6));
        texts.push_back(data::FormatFixed(static_cast<float>(whole) / 7.0f, 6));
    }
    for (const std::string& text : texts) {
        const float expected = general(text);
        const float read = data::FieldToFloat(text);
        // The bits are compared because 0.0 == -0.0 holds for floats, and a sign lost in reading
        // "-0.000000" would go unnoticed.
        std::uint32_t a = 0, b = 0;
        std::memcpy(&a, &expected, sizeof a);
        std::memcpy(&b, &read, sizeof b);
        EXPECT_EQ(a, b) << text;
    }
}

// The writer's short way for floats gives exactly the digits of to_chars:
// every float's bits in steps across all magnitudes, ties included (x.5 at
// the last place of 3 decimals), and each precision the files use.
TEST(NumericFieldTest, FormatsEveryFloatAsToCharsDoes) {
    // The buffer holds the longest possible result: a double has at most 309 digits before the
    // point, and sign, point and 6 decimals bring that to 317.
    const auto reference = [](double value, int decimals) {
        char buffer[400];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                std::chars_format::fixed, decimals);
        return error == std::errc() ? std::string(buffer, end) : std::string();
    };
    // Includes values that round to nothing at 6 decimals: to_chars keeps their sign, so -1e-7 has
    // to come out as "-0.000000".
    std::vector<float> floats = {0.0f,     -0.0f,   0.0005f,      0.0015f,      2.5e-7f,
                                 -2.5e-7f, 1e-7f,   -1e-7f,       8.9999995e9f, 9.0e9f,
                                 1e10f,    3.4e38f, 2147483648.0f};
    // The odd step varies the low bits as well as the exponent, over both signs, in about 33,000
    // patterns. The bound stays a full step below 2^32, so bits cannot wrap round and loop
    // forever. Infinities and NaNs lie on the way and are filtered out.
    for (std::uint32_t bits = 0; bits < 0xFF000000u; bits += 0x1F3D5u) {
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) floats.push_back(f);
    }
    // These values sit at or next to the middle between two thousandths. 62 aims at 0.0625, an
    // exact tie in binary, while 0.0005f is slightly above its tie, so the digits depend on the
    // exact stored value.
    for (int thousandths = -3000; thousandths <= 3000; ++thousandths) {
        floats.push_back(static_cast<float>(thousandths) / 1000.0f + 0.0005f);
    }
    for (const float f : floats) {
        // ASSERT ends the test at the first mismatch; with some 39,000 floats at three precisions,
        // one fault could otherwise print thousands of failures.
        for (const int decimals : {0, 3, 6}) {
            ASSERT_EQ(data::FormatFixed(f, decimals), reference(f, decimals))
                << decimals << " decimals of " << static_cast<double>(f);
        }
    }
}

TEST(NumericFieldTest, FormatsFixedPoint) {
    EXPECT_EQ(data::FormatFixed(300.0f, 3), "300.000");
    EXPECT_EQ(data::FormatFixed(-2.0f, 6), "-2.000000");
    EXPECT_EQ(data::FormatFixed(2147483648.0f, 3), "2147483648.000");
    EXPECT_EQ(data::FormatFixed(0.1f, 6), "0.100000");
    EXPECT_EQ(data::FormatFixed(95.5f, 3), "95.500");
    EXPECT_EQ(data::FormatFixed(0.0005, 3), "0.001");  // rounds as printf does
    // 39 digits before the point, the point itself and 6 decimals make 46 characters.
    EXPECT_EQ(data::FormatFixed(3.4e38f, 6).size(), 46u);
    // Beyond the float range: the largest finite float of the same sign, so
    // that nothing read is ever written back as "inf".
    EXPECT_EQ(data::FieldToFloat("1e999"), std::numeric_limits<float>::max());
    EXPECT_EQ(data::FieldToFloat("1e39"), std::numeric_limits<float>::max());
    EXPECT_EQ(data::FieldToFloat("-1e308"), -std::numeric_limits<float>::max());
    // Too small a value is no error either: it becomes 0, while too large a one is held at the
    // limit.
    EXPECT_EQ(data::FieldToFloat("1e-50"), 0.0f);
}

class SettingsTest : public DataFilesTest {};

TEST_F(SettingsTest, AcceptedFilesLogTheSummary) {
    const struct {
        const char* text;
        int version, count;
        Lines names;
        std::vector<int> thresholds;
        Lines summary;  // after the loading line and "Kerbo Settings:"
    } cases[] = {
        {"[TrackLevelInfo]\nCount=3\nData=A,B,C\n[PlayerLevelInfo]\nData=100, 200,abc\n",
         2,
         3,
         {"A", "B", "C"},
         {100, 200, 0},
         {"    >     File Version: 2", "    >     Track Level Info(3):", "    >         1: A",
          "    >         2: B", "    >         3: C", "    >    Player Level Info(3):",
          "    >         Lv.1: 100", "    >         Lv.2: 200", "    >         Lv.3: 0"}},
        // More names than levels: all are kept and listed.
        {"[FileInfo]\nVersion=1\n[TrackLevelInfo]\nCount=2\nData=A,B,C\n[PlayerLevelInfo]\n"
         "Data=5\n",
         1,
         2,
         {"A", "B", "C"},
         {5},
         {"    >     File Version: 1", "    >     Track Level Info(2):", "    >         1: A",
          "    >         2: B", "    >         3: C",
          "    >    Player Level Info(1):", "    >         Lv.1: 5"}},
        // An empty middle name; no PlayerLevelInfo gives one threshold 0.
        {"[TrackLevelInfo]\r\nCount=3\r\nData=A,,C\r\n",
         2,
         3,
         {"A", "", "C"},
         {0},
         {"    >     File Version: 2", "    >     Track Level Info(3):", "    >         1: A",
          "    >         2: ", "    >         3: C",
          "    >    Player Level Info(1):", "    >         Lv.1: 0"}},
    };
    // The third file has no Version and follows one with Version=1, yet must report 2, so the
    // version of an earlier file does not leak into the next. In the summary the number in
    // brackets is Count, while the lines below it follow the names, which is why the second file
    // shows (2) above three names.
    for (const auto& c : cases) {
        data::ResetSettings();
        log.clear();
        WriteFile("scriptfiles/Kerbo/Settings.ini", c.text);
        ASSERT_TRUE(data::LoadSettings()) << c.text;
        EXPECT_EQ(data::settings.version, c.version);
        EXPECT_EQ(data::settings.trackLevelCount, c.count);
        EXPECT_EQ(data::settings.trackLevelNames, c.names);
        EXPECT_EQ(data::settings.playerLevelThresholds, c.thresholds);
        Lines expected = {kLoading, "\n    > Kerbo Settings:"};
        expected.insert(expected.end(), c.summary.begin(), c.summary.end());
        EXPECT_EQ(log, expected) << c.text;
    }
}

TEST_F(SettingsTest, RejectedFilesLogWhy) {
    const struct {
        const char* text;
        Lines lines;  // after the loading line
    } cases[] = {
        {"[FileInfo]\nVersion=3\n[TrackLevelInfo]\nCount=1\nData=A\n",
         {"\n    > Kerbo: The version of settings file is beyond this plugin.",
          "    > Kerbo: Please update Kerbo plugin."}},
        {"[TrackLevelInfo]\nData=A\n",
         {"\n    > Kerbo: The count of \"TrackLevelInfo\" is 0, which is abnormal.", kCheck}},
        {"[TrackLevelInfo]\nCount=3\nData=A,B\n",
         {"\n    > Kerbo: The practical count(2) of \"TrackLevelInfo\" data is smaller than the "
          "specific count(3), which is abnormal.",
          kCheck}},
        // Compared as unsigned: a negative count is never met.
        {"[TrackLevelInfo]\nCount=-1\nData=A,B\n",
         {"\n    > Kerbo: The practical count(2) of \"TrackLevelInfo\" data is smaller than the "
          "specific count(-1), which is abnormal.",
          kCheck}},
    };
    // The version is refused at 3 although 2 is accepted, and that message has no kCheck line. For
    // Count=-1 the comparison sees 4294967295 against 2 names, so the file is refused like any
    // other with too few names.
    for (const auto& c : cases) {
        data::ResetSettings();
        log.clear();
        WriteFile("scriptfiles/Kerbo/Settings.ini", c.text);
        EXPECT_FALSE(data::LoadSettings()) << c.text;
        Lines expected = {kLoading};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(log, expected) << c.text;
        // A refused file must not leave thresholds behind from a load that stopped halfway.
        EXPECT_TRUE(data::settings.playerLevelThresholds.empty());
    }
}

// The lines between the loading line and the summary: a file kerbo would
// read as other characters than were meant, and sections it never reads.
TEST_F(SettingsTest, TextReadAsOtherCharactersAndUnreadSectionsGetALineEach) {
    const std::string levels = "[TrackLevelInfo]\r\nCount=1\r\nData=";
    const char* const utf8 =
        "    > Kerbo: \"scriptfiles/Kerbo/Settings.ini\" is UTF-8 without a byte-order mark but "
        "is read as GBK; save it as GBK, or as UTF-8 with a byte-order mark.";
    const auto unread = [](const std::string& section) {
        return "    > Kerbo: \"scriptfiles/Kerbo/Settings.ini\" has a section [" + section +
               "] that Kerbo does not read, ignored.";
    };
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {levels + "\xE7\xAE\x80\xE5\x8D\x95\r\n", {utf8}},               // "简单" in UTF-8
        {"\xEF\xBB\xBF" + levels + "\xE7\xAE\x80\xE5\x8D\x95\r\n", {}},  // behind its mark
        {levels + "\xBC\xF2\xB5\xA5\r\n", {}},                           // "简单" in GBK
        // "普通" in GBK: its bytes are also UTF-8, of characters GBK lacks.
        {levels + "\xC6\xD5\xCD\xA8\r\n", {}},
        {levels + "Easy\r\n", {}},
        // Any case of a name kerbo reads is read; every other name once.
        {levels + "Easy\r\n[storage]\r\nKind=ini\r\n[CRASHINFO]\r\n", {}},
        {levels + "Easy\r\n[Storge]\r\nKind=postgresql\r\n[Notes]\r\n[Storge]\r\n",
         {unread("Storge"), unread("Notes")}},
    };
    for (const auto& c : cases) {
        data::ResetSettings();
        log.clear();
        WriteFile("scriptfiles/Kerbo/Settings.ini", c.text);
        ASSERT_TRUE(data::LoadSettings()) << c.text;
        // The slice below needs the loading line, the expected lines and the summary heading: with
        // two expected lines that is four entries, the heading at index 3. On a shorter log its
        // iterators would run past the end, so the test stops here.
        ASSERT_GE(log.size(), c.lines.size() + 2) << c.text;
        EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 1 + c.lines.size()), c.lines) << c.text;
        EXPECT_EQ(log[1 + c.lines.size()], "\n    > Kerbo Settings:") << c.text;
    }
}

TEST_F(SettingsTest, AMissingFileFailsSilently) {
    EXPECT_FALSE(data::LoadSettings());
    // Not even the loading line is logged, so a caller gets only the false result to go by.
    EXPECT_TRUE(log.empty());
}

TEST_F(SettingsTest, ValuesAreCutTo1023Bytes) {
    // 1020 letters and the comma take 1021 bytes, which leaves 2 of the 1023 for the second name:
    // "abcdef" becomes "ab". The cut comes before the split, so it applies to the whole value and
    // not to each name.
    const std::string names = std::string(1020, 'x') + ",abcdef";
    WriteFile("scriptfiles/Kerbo/Settings.ini", "[TrackLevelInfo]\nCount=2\nData=" + names + "\n");
    ASSERT_TRUE(data::LoadSettings());
    EXPECT_EQ(data::settings.trackLevelNames, (Lines{std::string(1020, 'x'), "ab"}));
}

// Files from before the key read as 64; so does a value that is no
// positive number. The summary never shows it.
TEST_F(SettingsTest, TheDumpBudgetIsReadWith64MegabytesForAnythingElse) {
    const struct {
        const char* crashInfo;
        std::int32_t megabytes;
    } cases[] = {
        {"", 64},
        {"[CrashInfo]\nDumpBudgetMB=16\n", 16},
        {"[CrashInfo]\nDumpBudgetMB=1\n", 1},
        {"[CrashInfo]\nDumpBudgetMB=0\n", 64},
        {"[CrashInfo]\nDumpBudgetMB=-3\n", 64},
        {"[CrashInfo]\nDumpBudgetMB=lots\n", 64},
        {"[CrashInfo]\nDumpBudgetMB=\n", 64},
    };
    const Lines summary = {kLoading,
                           "\n    > Kerbo Settings:",
                           "    >     File Version: 2",
                           "    >     Track Level Info(1):",
                           "    >         1: A",
                           "    >    Player Level Info(1):",
                           "    >         Lv.1: 0"};
    for (const auto& c : cases) {
        data::ResetSettings();
        // 5 is neither the default nor a value in the table, so the 64 expected below must have
        // been set by the load itself and cannot be left over.
        data::settings.dumpBudgetMegabytes = 5;
        log.clear();
        WriteFile("scriptfiles/Kerbo/Settings.ini",
                  std::string("[TrackLevelInfo]\nCount=1\nData=A\n") + c.crashInfo);
        ASSERT_TRUE(data::LoadSettings()) << c.crashInfo;
        EXPECT_EQ(data::settings.dumpBudgetMegabytes, c.megabytes) << c.crashInfo;
        EXPECT_EQ(log, summary) << c.crashInfo;
    }
}

TEST_F(SettingsTest, ResetKeepsTheVersionAndListSizesFollowTheNames) {
    WriteFile("scriptfiles/Kerbo/Settings.ini", "[TrackLevelInfo]\nCount=2\nData=A,B\n");
    ASSERT_TRUE(data::LoadSettings());
    EXPECT_EQ(data::TrackLevelListSize(), 2u);
    data::ResetSettings();
    EXPECT_EQ(data::settings.version, 2);
    EXPECT_EQ(data::settings.trackLevelCount, 0);
    EXPECT_TRUE(data::settings.trackLevelNames.empty());
    EXPECT_EQ(data::TrackLevelListSize(), 0u);
    // A count the names do not back never sizes a list past them.
    data::settings.trackLevelCount = 5;
    // Sized by the count alone, a list would have 5 places, and walking trackLevelNames with it
    // would read four entries past the only name.
    data::settings.trackLevelNames = {"A"};
    EXPECT_EQ(data::TrackLevelListSize(), 1u);
}

}  // namespace
}  // namespace kerbo::testing
