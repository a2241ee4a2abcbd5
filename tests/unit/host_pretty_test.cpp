// kerbo-host's terminal forms (--pretty): colour tags, dialog boxes. Plain
// literals here are GBK (as the plugin sends texts); u8 literals are what
// the terminal is shown.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pretty.h"

namespace kerbo::testing {
namespace {

using hostsim::ColourTagsToAnsi;
using hostsim::DialogShown;
using hostsim::PrettyDialog;
using hostsim::TerminalWidth;

// In C++20 a u8 literal consists of char8_t and does not convert to std::string; reading its bytes
// through a char pointer is allowed.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string WithoutEscapes(const std::string& line) {
    // Matches colour sequences only, those ending in m. Another escape, such as one that clears
    // the screen, stays in the text and makes a comparison fail.
    static const std::regex kEscape("\x1b\\[[0-9;]*m");
    return std::regex_replace(line, kEscape, "");
}

TEST(HostPrettyTest, ColourTagsBecomeTerminalColours) {
    struct Case {
        std::string text;
        // Read as RGBA: 0x00EEEEFF gives the colour 0;238;238, and the last byte does not appear
        // in the output.
        abi::ucell base;
        std::string shown;
    };
    // A new tag simply sets the next colour, and one reset closes the text. Text without tags on a
    // white base gets no escape at all. Hex digits count in either case.
    const std::vector<Case> cases = {
        {"plain", 0xFFFFFFFFu, "plain"},
        {"{FF0000}red", 0xFFFFFFFFu, "\x1b[38;2;255;0;0mred\x1b[0m"},
        {"a{00ee00}b{0000FF}c", 0xFFFFFFFFu, "a\x1b[38;2;0;238;0mb\x1b[38;2;0;0;255mc\x1b[0m"},
        // The message colour, unless white, colours the text before a tag.
        {"x{FFFFFF}y", 0x00EEEEFFu, "\x1b[38;2;0;238;238mx\x1b[38;2;255;255;255my\x1b[0m"},
        // Not tags: too short, not hex, not closed.
        {"{FF00}{GG0000}{123456", 0xFFFFFFFFu, "{FF00}{GG0000}{123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourTagsToAnsi(c.text, c.base), c.shown) << c.text;
    }
}

TEST(HostPrettyTest, GameTextCodesBecomeColoursAndLineBreaks) {
    // The line break code becomes a slash between blanks, colour codes vanish with the escapes,
    // and the unknown ~q~ stays as typed.
    EXPECT_EQ(WithoutEscapes(hostsim::PrettyGameText("Ann(0)", "~r~Go!~n~~y~1/4 ~q~", 1000)),
              U8(u8"game text → Ann(0) (1000 ms) Go! / 1/4 ~q~"));
    EXPECT_NE(
        hostsim::PrettyGameText("Ann(0)", "~r~Go", 1000).find("\x1b[38;2;180;25;29mGo\x1b[0m"),
        std::string::npos);
}

TEST(HostPrettyTest, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(TerminalWidth("abc"), 3);
    // Two wide characters take four columns and " go" three; counting bytes would give nine.
    EXPECT_EQ(TerminalWidth(U8(u8"赛车 go")), 7);
    EXPECT_EQ(TerminalWidth(U8(u8"ＡＢ")), 4);
    EXPECT_EQ(hostsim::WithoutColourTags("{00EEEE}x{FF}"), "x{FF}");
}

TEST(HostPrettyTest, AListDialogIsAFramedBoxWithItsListItemNumbers) {
    const DialogShown dialog{
        "Ann(0)", 5122,  2, "Tovrik's Race System", "{00EEEE}赛道\n第二行 long line\n3",
        "确定",   "取消"};
    const std::vector<std::string> lines = PrettyDialog(dialog);
    std::vector<std::string> shown;
    for (const std::string& line : lines) shown.push_back(WithoutEscapes(line));
    // The heading, the top edge, three items, a rule, the buttons and the bottom edge.
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0], U8(u8"dialog 5122 → Ann(0) (list)"));
    EXPECT_EQ(shown[1], U8(u8"┌─Tovrik's Race System─────┐"));
    EXPECT_EQ(shown[2], U8(u8"│ 0  赛道                  │"));
    EXPECT_EQ(shown[3], U8(u8"│ 1  第二行 long line      │"));
    EXPECT_EQ(shown[4], U8(u8"│ 2  3                     │"));
    EXPECT_EQ(shown[5], U8(u8"├──────────────────────────┤"));
    EXPECT_EQ(shown[6], U8(u8"│       [ 确定 ]  [ 取消 ] │"));
    EXPECT_EQ(shown[7], U8(u8"└──────────────────────────┘"));
    // The colour ends inside its line, before the frame.
    EXPECT_EQ(lines[2], U8(u8"│ 0  \x1b[38;2;0;238;238m赛道\x1b[0m                  │"));
}

TEST(HostPrettyTest, TabListColumnsLineUpUnderTheirHeadingsAndEveryLineIsAsWide) {
    const DialogShown dialog{
        "Ann(0)", 5121, 5, "Race", "名次\t玩家\t用时\n1\tKaito\t4.250\n10\tMira Long\t6.875",
        "OK",     ""};
    std::vector<std::string> shown;
    for (const std::string& line : PrettyDialog(dialog)) shown.push_back(WithoutEscapes(line));
    // The first text line holds the headings: it gets no item number and a rule of its own, and
    // numbering starts at 0 below it. The empty second button is left out.
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[2], U8(u8"│    名次  玩家       用时  │"));
    EXPECT_EQ(shown[3], U8(u8"├───────────────────────────┤"));
    EXPECT_EQ(shown[4], U8(u8"│ 0  1     Kaito      4.250 │"));
    EXPECT_EQ(shown[5], U8(u8"│ 1  10    Mira Long  6.875 │"));
    EXPECT_EQ(shown[7], U8(u8"│                    [ OK ] │"));
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(TerminalWidth(shown[i]), TerminalWidth(shown[1])) << shown[i];
    }
}

TEST(HostPrettyTest, OutsideTabListsATabMovesToTheNextTabStop) {
    const DialogShown dialog{"Ann(0)", 5122, 2, "Race", "{00EEEE}等级: 2\t\tx\nab\tc", "OK", ""};
    const std::vector<std::string> lines = PrettyDialog(dialog);
    // Tab stops lie eight columns apart and the colour tag takes none: the label ends at column 7,
    // the first tab moves to 8 and the second to 16, where x stands.
    EXPECT_EQ(WithoutEscapes(lines[2]), U8(u8"│ 0  等级: 2         x     │"));
    EXPECT_EQ(WithoutEscapes(lines[3]), U8(u8"│ 1  ab      c             │"));
}

TEST(HostPrettyTest, AnInputDialogShowsItsFieldAndNoTextSendsTheTerminalAnEscape) {
    const DialogShown dialog{"Ann(0)", 6144, 1, "Name", "\x1b[2Jtype\\a \"name\"", "OK", "Back"};
    const std::vector<std::string> lines = PrettyDialog(dialog);
    std::vector<std::string> shown;
    for (const std::string& line : lines) shown.push_back(WithoutEscapes(line));
    ASSERT_EQ(shown.size(), 8u);
    // The escape byte is spelt out as text, while the backslash that was already in the message is
    // not doubled.
    EXPECT_EQ(shown[2], U8(u8"│ \\x1B[2Jtype\\a \"name\"       │"));
    EXPECT_EQ(shown[3], U8(u8"│                            │"));
    // "▸" and "›" have no GBK form: spelt as their UTF-8 bytes.
    EXPECT_EQ(shown[4], U8(u8"│ ") + "\xE2\x96\xB8" + U8(u8" ________________________ │"));
    // Looks at the raw lines, since these are what reaches the terminal.
    for (const std::string& line : lines) EXPECT_EQ(line.find("\x1b[2J"), std::string::npos);
    // A comment line loses its indent and hash mark, a command gets a mark in front, and a line of
    // blanks becomes empty.
    EXPECT_EQ(WithoutEscapes(hostsim::PrettyScenarioLine("  # step\x1b one")), "step\\x1B one");
    EXPECT_EQ(WithoutEscapes(hostsim::PrettyScenarioLine("cmd 0 /r")), "\xE2\x80\xBA cmd 0 /r");
    EXPECT_EQ(hostsim::PrettyScenarioLine(" \t"), "");
}

}  // namespace
}  // namespace kerbo::testing
