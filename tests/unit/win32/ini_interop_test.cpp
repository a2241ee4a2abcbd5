// kerbo's INI store against the platform's own private-profile functions:
// what one writes, the other must read the same.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ini/ini.h"
#include "scratch_dir.h"

namespace kerbo {
namespace {

using ini::IniFile;
using test_support::ScratchDir;

// One byte goes to the terminator, which leaves 1023 for the value.
constexpr DWORD kBufferSize = 1024;

// The platform's reading of a key, as the server's build of this system
// reads it: a 1024-byte buffer and "" as the default.
std::string WindowsGetString(const std::string& path, const char* section, const char* key) {
    std::vector<char> buffer(kBufferSize, '\0');
    // The returned length leaves out the terminator, so the string built from it holds just the
    // value and none of the buffer's zero filling.
    const DWORD length =
        GetPrivateProfileStringA(section, key, "", buffer.data(), kBufferSize, path.c_str());
    return std::string(buffer.data(), length);
}

int WindowsGetInt(const std::string& path, const char* section, const char* key) {
    // The function returns an unsigned number, and the cast brings negative values back. No case
    // here expects -7, so a key that is not found cannot pass for one that was read.
    return static_cast<int>(GetPrivateProfileIntA(section, key, -7, path.c_str()));
}

struct ValueCase {
    const char* name;
    std::string written;  // the value handed to the writer
    std::string read;     // what both readers must give back
};

// Values as the platform reads them back: blanks around a value are
// dropped, one pair of enclosing quotes is dropped.
std::vector<ValueCase> WindowsWrittenCases() {
    // A quote without a partner is kept, since only a matching pair is dropped. The 1023 bytes
    // fill the reading buffer exactly, and the GBK text has a blank between its characters.
    return {
        {"plain", "Loop", "Loop"},
        {"empty", "", ""},
        {"inner blanks", "a b  c", "a b  c"},
        {"outer blanks", "  x  ", "x"},
        {"double quotes", "\"q\"", "q"},
        {"single quotes", "'q'", "q"},
        {"one quote", "\"q", "\"q"},
        {"negative number", "-42", "-42"},
        {"list", "1,2,3|4,5,6", "1,2,3|4,5,6"},
        {"1023 bytes", std::string(1023, 'v'), std::string(1023, 'v')},
        {"GBK", "\xC8\xFC\xB3\xB5 \xB2\xE2\xCA\xD4", "\xC8\xFC\xB3\xB5 \xB2\xE2\xCA\xD4"},
    };
}

TEST(IniInteropTest, WhatThePlatformWritesKerboReads) {
    for (const ValueCase& c : WindowsWrittenCases()) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, so keys from the case before cannot answer for this
        // one.
        ScratchDir dir;
        const std::string path = dir / "t.ini";
        // The keys before and after the value show that an odd value disturbs neither its own
        // section nor the next.
        ASSERT_TRUE(WritePrivateProfileStringA("TrackInfo", "Before", "1", path.c_str()));
        ASSERT_TRUE(
            WritePrivateProfileStringA("TrackInfo", "Value", c.written.c_str(), path.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringA("Other", "After", "-5", path.c_str()));
        // Flush the platform's profile cache to the file.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());

        // Loaded only after the flush, because kerbo reads the file itself and would not see what
        // the platform still held in its cache.
        const IniFile file = IniFile::Load(path);
        ASSERT_TRUE(file.existed());
        EXPECT_EQ(file.Find("TrackInfo", "Value"), c.read);
        // The default is "dflt" so that the empty case means something: a key that is present with
        // no value gives "" and not the default.
        EXPECT_EQ(file.GetString("TrackInfo", "Value", "dflt", kBufferSize), c.read);
        // Section and key names match without regard to case, as they do on the platform.
        EXPECT_EQ(file.GetString("trackinfo", "VALUE", "dflt", kBufferSize), c.read);
        EXPECT_EQ(WindowsGetString(path, "TrackInfo", "Value"), c.read);
        EXPECT_EQ(file.GetInt("TrackInfo", "Before", 0), 1);
        EXPECT_EQ(file.GetInt("Other", "After", 0), -5);
    }
}

TEST(IniInteropTest, WhatKerboWritesThePlatformReads) {
    for (const ValueCase& c : WindowsWrittenCases()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir / "t.ini";
        IniFile file;
        file.SetInt("TrackInfo", "Before", 1);
        // The value goes in as it should be read, not as c.written. kerbo preserves outer blanks
        // and quotes where the platform's writer loses them, so "  x  " would not come back as
        // "x".
        file.Set("TrackInfo", "Value", c.read);
        file.SetInt("Other", "After", -5);
        ASSERT_TRUE(file.Save(path));

        // kerbo writes what it is given: blanks and quotes survive the
        // platform's reader too.
        EXPECT_EQ(WindowsGetString(path, "TrackInfo", "Value"), c.read);
        EXPECT_EQ(WindowsGetInt(path, "TrackInfo", "Before"), 1);
        EXPECT_EQ(WindowsGetInt(path, "Other", "After"), -5);
        EXPECT_EQ(IniFile::Load(path).Find("TrackInfo", "Value"), c.read);
    }
}

TEST(IniInteropTest, ValuesKerboQuotesReadBackUnchangedOnThePlatform) {
    // Each of these would lose its outer blanks or its quotes if written bare. In one more pair of
    // quotes it survives, since the reader drops just one pair: ""q"" is read as "q" with its own
    // quotes intact.
    const std::vector<std::string> values = {"  x  ", "\"q\"", "'q'", " GBK\xC8\xFC "};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ScratchDir dir;
        const std::string path = dir / "t.ini";
        IniFile file;
        file.Set("A", "k", value);
        ASSERT_TRUE(file.Save(path));
        EXPECT_EQ(WindowsGetString(path, "A", "k"), value);
    }
}

struct NumberCase {
    const char* text;
    std::int32_t value;
};

TEST(IniInteropTest, IntegersReadAlikeOnBothSides) {
    // Reading stops at the first character that is not a digit, so "12abc" gives 12. "abc" gives 0
    // and not the default, because the key exists. The smallest value is written as a subtraction
    // since 2147483648 does not fit an int.
    const std::vector<NumberCase> cases = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"  15  ", 15},
        {"12abc", 12},
        {"abc", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchDir dir;
        const std::string path = dir / "t.ini";
        ASSERT_TRUE(WritePrivateProfileStringA("A", "n", c.text, path.c_str()));
        // Three null names ask for a flush. The call returns zero even when it has flushed, so its
        // result is not asserted.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
        EXPECT_EQ(WindowsGetInt(path, "A", "n"), c.value);
        // The default is the same -7 that WindowsGetInt uses, so both sides would also show a
        // missing key alike.
        EXPECT_EQ(IniFile::Load(path).GetInt("A", "n", -7), c.value);
    }
}

TEST(IniInteropTest, LongValuesAreCutAlikeToTheBuffer) {
    ScratchDir dir;
    const std::string path = dir / "t.ini";
    IniFile file;
    file.Set("A", "k", std::string(1500, 'w'));
    ASSERT_TRUE(file.Save(path));
    // 1024 less the terminator, so 1023 of the 1500 characters come back. GetString is given the
    // same buffer size and has to leave out that last byte too.
    const std::string cut(kBufferSize - 1, 'w');
    EXPECT_EQ(WindowsGetString(path, "A", "k"), cut);
    EXPECT_EQ(IniFile::Load(path).GetString("A", "k", "", kBufferSize), cut);
}

struct LineEndCase {
    const char* name;
    const char* end;
};

// Hand-made files with one line-end style: both readers find every key, and
// a key kerbo adds is found by the platform next to the old ones.
TEST(IniInteropTest, CrOnlyAndLfOnlyFilesReadAlike) {
    const std::vector<LineEndCase> cases = {{"CR only", "\r"}, {"LF only", "\n"}, {"CRLF", "\r\n"}};
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // A std::string, because two string literals or pointers cannot be joined with +.
        const std::string end = c.end;
        dir.Write("t.ini", "[FileInfo]" + end + "Version=2" + end + "[TrackInfo]" + end +
                               "Description=\xC8\xFC\xB3\xB5" + end + "PlayCount=-3" + end);
        const std::string path = dir / "t.ini";
        // The platform reads the file before kerbo has touched it, so these checks cover the
        // hand-made line ends themselves.
        EXPECT_EQ(WindowsGetInt(path, "FileInfo", "Version"), 2);
        EXPECT_EQ(WindowsGetString(path, "TrackInfo", "Description"), "\xC8\xFC\xB3\xB5");
        EXPECT_EQ(WindowsGetInt(path, "TrackInfo", "PlayCount"), -3);

        IniFile file = IniFile::Load(path);
        EXPECT_EQ(file.GetInt("FileInfo", "Version", 0), 2);
        EXPECT_EQ(file.Find("TrackInfo", "Description"), "\xC8\xFC\xB3\xB5");
        EXPECT_EQ(file.GetInt("TrackInfo", "PlayCount", 0), -3);

        // One key is new and one replaces an existing value, so the save has to insert a line as
        // well as change one in a file with these line ends.
        file.SetInt("TrackInfo", "Interior", 4);
        file.Set("TrackInfo", "Description", "new");
        ASSERT_TRUE(file.Save(path));
        EXPECT_EQ(WindowsGetInt(path, "TrackInfo", "Interior"), 4);
        EXPECT_EQ(WindowsGetString(path, "TrackInfo", "Description"), "new");
        // The keys kerbo did not set must survive the save. Line ends the platform could not split
        // would run them into their neighbours.
        EXPECT_EQ(WindowsGetInt(path, "FileInfo", "Version"), 2);
        EXPECT_EQ(WindowsGetInt(path, "TrackInfo", "PlayCount"), -3);
    }
}

}  // namespace
}  // namespace kerbo
