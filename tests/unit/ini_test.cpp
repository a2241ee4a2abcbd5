/*
 * Checks how IniFile finds, changes, saves and reloads values, and how ParseProfileInt turns text
 * into a number. Read tests parse a short text and look up one key. Write tests compare the whole
 * of Text() byte for byte, so a lost comment, a moved key or a changed line end shows, and many
 * parse the result again to prove that the reader gets back what was set. File tests go through
 * Load and Save in a ScratchDir and also look at the names left there.
 */
#include "ini/ini.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kerbo::ini {
namespace {

using test_support::ScratchDir;

// An expected nullopt means that the key is not found, while an empty string means that it is
// found with an empty value. The field rule names the case when a check fails.
struct ReadCase {
    const char* rule;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniReadTest, FindsValuesAsThePlatformReadsThem) {
    // Only the first section of a name is searched: with k under [A] and j under a later [a], j is
    // not found. Blanks round a value go first, then one matching pair of quotes, so blanks inside
    // the quotes survive. A quote without its partner is part of the value.
    const std::vector<ReadCase> cases = {
        {"names ignore ASCII case", "[trackinfo]\r\nPLAYCOUNT=7\r\n", "TrackInfo", "PlayCount",
         "7"},
        {"blanks inside brackets", "[ TrackLevelInfo ]\r\nCount=3\r\n", "TrackLevelInfo", "Count",
         "3"},
        {"tabs inside brackets", "[\tA\t]\nk=1\n", "A", "k", "1"},
        {"text after the bracket", "[A] ; note\nk=1\n", "A", "k", "1"},
        {"header indented", "  [A]\nk=1\n", "A", "k", "1"},
        {"blanks around name and value", "[A]\r\nCount = 3\r\n", "A", "Count", "3"},
        {"inner blanks stay", "[A]\r\nData= a,b ,c  \r\n", "A", "Data", "a,b ,c"},
        {"tabs around value", "[A]\n\tk\t=\tv w\t\n", "A", "k", "v w"},
        {"query names trimmed", "[A]\nk=1\n", " A ", " k ", "1"},
        {"first duplicate section", "[A]\nk=1\n[B]\n[a]\nk=2\nj=3\n", "A", "k", "1"},
        {"later duplicate section unseen", "[A]\nk=1\n[a]\nj=3\n", "A", "j", std::nullopt},
        {"first duplicate key", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        {"double quotes dropped", "[A]\nk=\"a,b\"\n", "A", "k", "a,b"},
        {"single quotes dropped", "[A]\nk='a,b'\n", "A", "k", "a,b"},
        {"quotes keep inner blanks", "[A]\nk=\" a \"\n", "A", "k", " a "},
        {"empty quoted", "[A]\nk=\"\"\n", "A", "k", ""},
        {"lone quote stays", "[A]\nk=\"\n", "A", "k", "\""},
        {"unmatched quote stays", "[A]\nk=\"abc\n", "A", "k", "\"abc"},
        {"mixed quotes stay", "[A]\nk=\"abc'\n", "A", "k", "\"abc'"},
        {"empty value", "[A]\nk=\n", "A", "k", ""},
        {"value holds =", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"line without = is no key", "[A]\nk\n", "A", "k", std::nullopt},
        {"line without = hides nothing", "[A]\nk\nk=2\n", "A", "k", "2"},
        {"comment is no key", "[A]\n;k=1\n", "A", "k", std::nullopt},
        {"indented comment is no key", "[A]\n  ;k=1\nk=2\n", "A", "k", "2"},
        {"hash is an ordinary name", "[A]\n#k=1\n", "A", "#k", "1"},
        {"open bracket line is a key", "[A]\n[x=1\n", "A", "[x", "1"},
        {"key before any header", "k=1\n[A]\n", "", "k", std::nullopt},
        {"empty section name", "[]\nk=1\n", "", "k", "1"},
        {"LF", "[A]\nk=1\nj=2", "A", "j", "2"},
        {"CR only", "[A]\rk=1\rj=2\r", "A", "j", "2"},
        {"mixed ends", "[A]\r\nk=1\rj=2\n", "A", "j", "2"},
        {"missing section", "[A]\nk=1\n", "B", "k", std::nullopt},
        {"GBK value kept", "[A]\nk=\xC8\xFC\xB3\xB5\n", "A", "k", "\xC8\xFC\xB3\xB5"},
        // A trail byte that looks like 'A' is not an ASCII letter.
        {"GBK name not folded", "[A]\n\x81\x41=1\n", "A", "\x81\x61", std::nullopt},
        {"GBK name matches itself", "[A]\n\x81\x41=1\n", "a", "\x81\x41", "1"},
        // 0x5D (']') as a trail byte does not close the header.
        {"GBK trail byte is no bracket", "[\x81\x5Dx]\nk=1\n", "\x81\x5Dx", "k", "1"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(IniFile::Parse(c.text).Find(c.section, c.key), c.expected) << c.rule;
    }
}

TEST(IniReadTest, TextReadsAreBoundedByTheBufferWithoutSplittingACharacter) {
    const IniFile file =
        IniFile::Parse("[A]\r\nLong=" + std::string(2000, 'x') + "\r\nGbk=a\xB0\xA1\r\n");
    // The size counts the terminating zero of a C buffer, so 1024 leaves room for 1023 characters.
    EXPECT_EQ(file.GetString("A", "Long", "", 1024), std::string(1023, 'x'));
    EXPECT_EQ(file.GetString("A", "Long", "", 65536), std::string(2000, 'x'));
    EXPECT_EQ(file.GetString("A", "Gbk", "", 4), "a\xB0\xA1");
    // Room for two bytes would hold 'a' and half of the two-byte character; the half is dropped,
    // not returned.
    EXPECT_EQ(file.GetString("A", "Gbk", "", 3), "a");
    EXPECT_EQ(file.GetString("A", "Gbk", "", 1), "");
    // Size 0 has no room even for the terminator and must not wrap round to a huge length.
    EXPECT_EQ(file.GetString("A", "Gbk", "", 0), "");
    EXPECT_EQ(file.GetString("A", "Absent", "fallback", 1024), "fallback");
    // The fallback is cut to the buffer like a stored value: size 5 leaves "fall".
    EXPECT_EQ(file.GetString("A", "Absent", "fallback", 5), "fall");
}

TEST(IniReadTest, IntegersUseTheFallbackOnlyWhenTheKeyIsAbsent) {
    const IniFile file = IniFile::Parse("[A]\nEmpty=\nQuoted=\"15\"\nNegative = -5 \nWord=abc\n");
    EXPECT_EQ(file.GetInt("A", "Absent", 42), 42);
    EXPECT_EQ(file.GetInt("B", "Empty", 42), 42);
    // The key is there, so its empty value reads as 0 and the fallback is not used; the same holds
    // for a word below.
    EXPECT_EQ(file.GetInt("A", "Empty", 42), 0);
    // The quotes are removed before the number is parsed.
    EXPECT_EQ(file.GetInt("A", "Quoted", 42), 15);
    EXPECT_EQ(file.GetInt("A", "Negative", 42), -5);
    EXPECT_EQ(file.GetInt("A", "Word", 42), 0);
}

TEST(IniParseProfileIntTest, ReadsAsThePlatformsIntegerReader) {
    // Reading stops at the first character that does not fit, and what came before counts: "0o19"
    // gives 1, as 9 is no octal digit. Only lower-case prefixes work, so "0X1F" is 0, and a plain
    // leading zero stays decimal. Values wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1,
    // while 2147483648 gives INT32_MIN. One sign is allowed, so "+-3" is 0.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"3abc", 3},
        {"+3", 3},
        {"+-3", 0},
        {"abc", 0},
        {"12 34", 12},
        {"0x10", 16},
        {"0X1F", 0},
        {"0xfF", 255},
        {"010", 10},
        {"0o17", 15},
        {"0o19", 1},
        {"0b101", 5},
        {"0b2", 0},
        {"0x", 0},
        {"4294967297", 1},
        {"4294967295", -1},
        {"-5", -5},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN},
        {"  \t 7", 7},
        {"", 0},
        {"-", 0},
        {"0", 0},
        {"\xB0\xA1"
         "1",
         0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseProfileInt(text), expected) << '"' << text << '"';
    }
    // The platform's reader sees a C string: it ends at a zero byte.
    EXPECT_EQ(ParseProfileInt(std::string_view("\0"
                                               "5",
                                               2)),
              0);
    EXPECT_EQ(ParseProfileInt(std::string_view("9\0"
                                               "1",
                                               3)),
              9);
}

TEST(IniWriteTest, ValuesReadBackAsWritten) {
    // These values hold characters that mean something elsewhere in a file, such as brackets,
    // semicolons and equals signs. Behind a key they are plain text and must come back unchanged.
    const std::vector<std::string> values = {
        "",
        "300.000,50|200.000,40",
        "NULL,2147483648.000,0,0.000,0",
        "\xC8\xFC\xB3\xB5\xCF\xB5\xCD\xB3",  // GBK text
        "a=b;c",
        "[NotASection]",
        "x\x81\x5D]",
        "'a\"",
    };
    ScratchDir dir;
    IniFile written;
    for (std::size_t i = 0; i < values.size(); ++i) {
        written.Set("Round", "Key" + std::to_string(i), values[i]);
    }
    // INT32_MIN has no positive counterpart in 32 bits, so a writer that negated it first would
    // overflow.
    written.SetInt("Round", "Min", INT32_MIN);
    // A default string_view has a null data pointer as well as length 0; it must be stored as an
    // empty value.
    written.Set("Round", "NoData", std::string_view());
    ASSERT_TRUE(written.Save(dir / "round.ini"));

    const IniFile read = IniFile::Load(dir / "round.ini");
    ASSERT_TRUE(read.existed());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The empty value must come back as found and empty, not as absent.
        EXPECT_EQ(read.Find("Round", "Key" + std::to_string(i)), values[i]) << values[i];
    }
    EXPECT_EQ(read.GetInt("Round", "Min", 0), INT32_MIN);
    EXPECT_EQ(read.Find("Round", "NoData"), "");
    EXPECT_EQ(read.Text(), written.Text());
}

TEST(IniWriteTest, ValuesTheReaderWouldTrimOrUnquoteAreWrittenInQuotes) {
    // The field read differs from value only where a line break was replaced; otherwise the quotes
    // are there so that the two agree.
    const struct {
        std::string value;
        std::string written;
        std::string read;
    } cases[] = {
        {"  x  ", "\"  x  \"", "  x  "},
        {"\tx", "\"\tx\"", "\tx"},
        {" a,1.000", "\" a,1.000\"", " a,1.000"},
        {"\"x\"", "\"\"x\"\"", "\"x\""},
        {"'x'", "\"'x'\"", "'x'"},
        {"\"\"", "\"\"\"\"", "\"\""},
        {"x\n", "\"x \"", "x "},  // the line break became a trailing blank
        {"\"", "\"", "\""},
        {"\"x", "\"x", "\"x"},
        {"a b", "a b", "a b"},
    };
    for (const auto& c : cases) {
        IniFile file;
        file.Set("A", "k", c.value);
        // The reader strips one matching pair of quotes, so a value that already has such a pair
        // gets a second one round it. A lone or unmatched quote is not stripped and needs nothing.
        // In "x\n" the break first becomes a blank, and that trailing blank then calls for quotes.
        EXPECT_EQ(file.Text(), "[A]\r\nk=" + c.written + "\r\n") << c.value;
        const IniFile read = IniFile::Parse(file.Text());
        EXPECT_EQ(read.Find("A", "k"), c.read) << c.value;
    }
}

TEST(IniWriteTest, KeepsEveryLineItDoesNotWriteAndPlacesNewKeysAsThePlatformDoes) {
    // The fixture holds what an edit could disturb: comments, blank lines, an indented key with
    // blanks round its equals sign, an unknown key, and a second section whose name differs only
    // in case.
    const std::string fixture =
        "; written on the Windows server\r\n"
        "[FileInfo]\r\n"
        "Version=1\r\n"
        "\r\n"
        "[TrackInfo]\r\n"
        "  Description = old text  \r\n"
        "Unknown=keep me\r\n"
        "; trailing comment\r\n"
        "\r\n"
        "[fileinfo]\r\n"
        "Version=9\r\n";
    IniFile file = IniFile::Parse(fixture);
    // Changes the first matching section only; Version=9 in the later [fileinfo] stays.
    file.SetInt("FileInfo", "Version", 2);
    // All up to and including the equals sign is kept, indent and blank too; what follows is
    // replaced along with its trailing blanks.
    file.Set("TrackInfo", "Description", "new text");
    // A new key goes right after the last key of its section, before the trailing comment and the
    // blank line. The next new key then follows this one.
    file.SetInt("TrackInfo", "PlayCount", 5);
    file.SetInt("TrackInfo", "Interior", 0);
    // A section that is not there yet is added at the end of the file, without a blank line in
    // front.
    file.Set("LevelInfo", "Data", "300.000,50");
    file.SetInt("LevelInfo", "FailedScoreFix", -10);
    EXPECT_EQ(file.Text(),
              "; written on the Windows server\r\n"
              "[FileInfo]\r\n"
              "Version=2\r\n"
              "\r\n"
              "[TrackInfo]\r\n"
              "  Description =new text\r\n"
              "Unknown=keep me\r\n"
              "PlayCount=5\r\n"
              "Interior=0\r\n"
              "; trailing comment\r\n"
              "\r\n"
              "[fileinfo]\r\n"
              "Version=9\r\n"
              "[LevelInfo]\r\n"
              "Data=300.000,50\r\n"
              "FailedScoreFix=-10\r\n");
    // Lookups see the changes at once, without parsing the text again.
    EXPECT_EQ(file.Find("TrackInfo", "PlayCount"), "5");
    EXPECT_EQ(file.Find("FileInfo", "Version"), "2");

    // Writing the same values again changes nothing; an added key is
    // overwritten where it was added.
    const std::string once = file.Text();
    file.SetInt("FileInfo", "Version", 2);
    file.SetInt("TrackInfo", "PlayCount", 5);
    EXPECT_EQ(file.Text(), once);
    // The name matches in another case, and the line keeps the spelling it was first written with.
    file.SetInt("trackinfo", "playcount", 6);
    EXPECT_NE(file.Text().find("Unknown=keep me\r\nPlayCount=6\r\nInterior=0\r\n"),
              std::string::npos);
}

TEST(IniWriteTest, ManyKeysKeepTheOrderTheyWereSetInAndReadBack) {
    // B stands in the middle of the file and A is added at its end. Setting them in turn means
    // that each new key in B pushes the lines of A down, so any position remembered for A has to
    // move as well.
    IniFile file = IniFile::Parse("[B]\r\nFirst=0\r\n\r\n[C]\r\n");
    std::string expectedA = "[A]\r\n";
    std::string expectedB = "[B]\r\nFirst=0\r\n";
    for (int i = 1; i <= 300; ++i) {
        const std::string key = "Key" + std::to_string(i);
        file.SetInt("A", key, i);
        file.SetInt("B", key, -i);
        expectedA += key + "=" + std::to_string(i) + "\r\n";
        expectedB += key + "=" + std::to_string(-i) + "\r\n";
    }
    // The new keys of B come before the blank line that separated it from [C], and A follows as
    // the last section.
    EXPECT_EQ(file.Text(), expectedB + "\r\n[C]\r\n" + expectedA);
    const IniFile read = IniFile::Parse(file.Text());
    for (int i = 1; i <= 300; ++i) {
        ASSERT_EQ(read.GetInt("A", "Key" + std::to_string(i), 0), i);
        // Asks in upper case, so the match without regard to case is tested on many keys too.
        ASSERT_EQ(read.GetInt("B", "KEY" + std::to_string(i), 0), -i);
    }
}

// Each text receives the same change, k=v in section S; expected is the whole file afterwards.
struct LineEndCase {
    const char* rule;
    std::string text;
    std::string expected;
};

TEST(IniWriteTest, KeepsTheFilesLineEndStyle) {
    // The first line end in the text decides the style of added lines, while existing lines keep
    // their own. Without any line end CRLF is used. An unterminated last line gets an end only
    // when something is added after it; when it is itself updated, it stays unterminated.
    const std::vector<LineEndCase> cases = {
        {"new file: CRLF", "", "[S]\r\nk=v\r\n"},
        {"LF file", "[A]\nx=1\n", "[A]\nx=1\n[S]\nk=v\n"},
        {"CR file", "[A]\rx=1\r", "[A]\rx=1\r[S]\rk=v\r"},
        {"first line end decides", "[A]\nx=1\r\n", "[A]\nx=1\r\n[S]\nk=v\n"},
        {"last line gets an end", "[A]\r\nx=1", "[A]\r\nx=1\r\n[S]\r\nk=v\r\n"},
        {"single line: CRLF", "[A]", "[A]\r\n[S]\r\nk=v\r\n"},
        {"key after an unterminated line", "[S]\nx=1", "[S]\nx=1\nk=v\n"},
        {"updated last line stays unterminated", "[S]\nk=old", "[S]\nk=v"},
        {"blank lines kept", "\n\n[S]\n\n", "\n\n[S]\nk=v\n\n"},
    };
    for (const LineEndCase& c : cases) {
        IniFile file = IniFile::Parse(c.text);
        file.Set("S", "k", "v");
        EXPECT_EQ(file.Text(), c.expected) << c.rule;
    }
}

TEST(IniWriteTest, ALineBreakInAValueCannotStartAKeyOrSection) {
    IniFile file = IniFile::Parse("[PlayerInfo]\r\nDescription=old\r\n");
    // The value carries CRLF, LF and CR. Each of these characters becomes one blank, so the CRLF
    // leaves two.
    file.Set("PlayerInfo", "Description", "hi\r\n[FileInfo]\nVersion=9\rx");
    const std::string text = file.Text();
    EXPECT_EQ(text, "[PlayerInfo]\r\nDescription=hi  [FileInfo] Version=9 x\r\n");
    const IniFile read = IniFile::Parse(text);
    EXPECT_EQ(read.Find("PlayerInfo", "Description"), "hi  [FileInfo] Version=9 x");
    // Written as it came, the value would give the file a [FileInfo] section at the next read.
    EXPECT_EQ(read.Find("FileInfo", "Version"), std::nullopt);
}

// As the platform's reader: a file that begins with a UTF-8 byte-order mark
// is read in GBK (its first section is not lost behind the mark), and is
// written back in UTF-8 behind the mark.
TEST(IniFileTest, AUtf8FileWithAByteOrderMarkReadsInGbkAndKeepsItsEncoding) {
    const std::string utf8Easy = "\xE7\xAE\x80\xE5\x8D\x95";  // 简单
    const std::string gbkEasy = "\xBC\xF2\xB5\xA5";
    IniFile file =
        IniFile::Parse("\xEF\xBB\xBF[TrackLevelInfo]\r\nCount=1\r\nData=" + utf8Easy + "\r\n");
    // Finding the key proves that the section header was recognised directly behind the mark.
    EXPECT_EQ(file.GetInt("TrackLevelInfo", "Count", 0), 1);
    EXPECT_EQ(file.Find("TrackLevelInfo", "Data"), gbkEasy);
    // Callers pass and receive GBK throughout; conversion to UTF-8 happens only in the text that
    // is written, where the new value has the same bytes as the old one.
    file.Set("TrackLevelInfo", "Name", gbkEasy);
    EXPECT_EQ(file.Text(), "\xEF\xBB\xBF[TrackLevelInfo]\r\nCount=1\r\nData=" + utf8Easy +
                               "\r\nName=" + utf8Easy + "\r\n");
    // Bytes that are no UTF-8 are read as they are, and written back so.
    const IniFile raw = IniFile::Parse("\xEF\xBB\xBF[A]\nk=\xFF\xFE\n");
    // 0xFF and 0xFE never occur in valid UTF-8, so this text cannot be converted.
    EXPECT_EQ(raw.Find("A", "k"), "\xFF\xFE");
    EXPECT_EQ(raw.Text(), "\xEF\xBB\xBF[A]\nk=\xFF\xFE\n");
}

// Found by fuzzing: a marked file that was no UTF-8 is held as read; once
// changed, a mark in front of it would make the next reader convert text we
// wrote in GBK (here the value that kept it from converting is gone, and
// the GBK "None" would read back as other bytes). Changed, it goes without
// the mark and reads back as we hold it. A repeated mark is skipped with
// the first, so that held text never begins with one.
TEST(IniFileTest, AChangedFileThatWasNoUtf8LosesItsMarkAndReadsBackUnchanged) {
    const std::string gbkNone = "\xCE\xDE";  // 无
    const struct {
        const char* what;
        std::string text;
        std::string set;
    } cases[] = {
        {"held as read", "\xEF\xBB\xBF[A]\nk=\xA9\xD1\n", "x"},
        {"behind a repeated mark", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=\xA9\xD1\n", "x"},
        {"converted behind a repeated mark, then given GBK that does not convert back",
         "\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=\xE7\xAE\x80\n", "\xFF\x80"},
        {"converted, then given GBK that does not convert back",
         "\xEF\xBB\xBF[A]\nk=\xE7\xAE\x80\n", "\xFF\x80"},
    };
    for (const auto& c : cases) {
        IniFile file = IniFile::Parse(c.text);
        // Until something is set, the exact bytes come back, a repeated mark included.
        EXPECT_EQ(file.Text(), c.text) << c.what;  // untouched: its own bytes
        // Replaces the value that decided whether the text converts, then adds GBK text, so the
        // state found while parsing no longer fits the contents.
        file.Set("A", "k", c.set);
        file.Set("A", "d", gbkNone);
        const std::string written = file.Text();
        EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF") << c.what;
        // The real test is the next reader: without the mark it takes the bytes as they are and
        // finds both values as set.
        const IniFile again = IniFile::Parse(written);
        EXPECT_EQ(again.Find("A", "k"), c.set) << c.what;
        EXPECT_EQ(again.Find("A", "d"), gbkNone) << c.what;
    }
}

TEST(IniFileTest, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    dir.Write("t.ini", "[A]\nold=1\n");
    IniFile file = IniFile::Load(dir / "t.ini");
    ASSERT_TRUE(file.existed());
    file.SetInt("A", "new", 2);
    ASSERT_TRUE(file.Save(dir / "t.ini"));
    // The added key takes the line end of the loaded file, LF here, and not the CRLF of a new one.
    EXPECT_EQ(dir.Read("t.ini"), "[A]\nold=1\nnew=2\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.ini"});
}

TEST(IniFileTest, MissingFilesAndDirectoriesFailCleanly) {
    ScratchDir dir;
    const IniFile missing = IniFile::Load(dir / "none.ini");
    EXPECT_FALSE(missing.existed());
    // A file that does not exist is not a failed read; this flag is what separates the two cases.
    EXPECT_FALSE(missing.readFailed());
    EXPECT_EQ(missing.Text(), "");

    IniFile file;
    file.Set("A", "k", "v");
    // Save does not create the parent directory, and nothing may be left behind in the one above
    // it.
    EXPECT_FALSE(file.Save(dir / "no-such-dir/t.ini"));
    EXPECT_TRUE(dir.Names().empty());
}

TEST(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    ScratchDir dir;
    // A directory under the file's name exists but cannot be read as a file. Unlike removed
    // permissions, this also works when the tests run as root.
    ASSERT_TRUE(std::filesystem::create_directory(dir / "t.ini"));
    IniFile file = IniFile::Load(dir / "t.ini");
    EXPECT_FALSE(file.existed());
    EXPECT_TRUE(file.readFailed());
    // The document still takes changes in memory after the failed read; it is Save that has to
    // refuse.
    file.Set("A", "k", "v");
    EXPECT_FALSE(file.Save(dir / "t.ini"));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.ini"});
}

TEST(IniFileTest, AMovedFromDocumentIsEmptyAndUsable) {
    IniFile first = IniFile::Parse("[A]\nk=1\n");
    IniFile second = std::move(first);
    EXPECT_EQ(second.Find("A", "k"), "1");
    // The standard library promises only a valid state for most moved-from objects; this class
    // promises an empty document, so no old key may still be found.
    EXPECT_EQ(first.Find("A", "k"), std::nullopt);  // NOLINT(bugprone-use-after-move)
    first.Set("B", "j", "2");
    // The line end style did not stay behind either: the moved text used LF, while the reused
    // document writes CRLF like a new one.
    EXPECT_EQ(first.Text(), "[B]\r\nj=2\r\n");
}

}  // namespace
}  // namespace kerbo::ini
