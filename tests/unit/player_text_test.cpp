#include "commands/player_text.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_server.h"
#include "platform/number_text.h"
#include "plugin/callbacks.h"

namespace kerbo::testing {
namespace {

TEST(PlayerTextTest, RemoveSpacesDropsOnlySpaces) {
    EXPECT_EQ(platform::RemoveSpaces(" a b  c "), "abc");
    EXPECT_EQ(platform::RemoveSpaces("a\tb\r\n"), "a\tb\r\n");
    EXPECT_EQ(platform::RemoveSpaces("   "), "");
}

TEST(PlayerTextTest, CuttingKeepsWholeCharacters) {
    const std::string han = "\xD6\xD0";  // one GBK character
    struct Case {
        std::string text;
        std::size_t limit;
        std::string kept;
    };
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"a" + han + han, 4, "a" + han},  // the second would be split
        {han + han, 4, han + han},
        {han + "a", 1, ""},
        {"ab\xD6", 3, "ab\xD6"},  // a lone lead byte at the end is one byte
        {"a\xD6"
         "b"
         "c",
         2, "a"},  // a lead byte takes the next byte, whatever it is
        {"\x80\xFF"
         "ab",
         2, "\x80\xFF"},  // 0x80 and 0xFF lead nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commands::CutAtCharacterBoundary(c.text, c.limit), c.kept) << c.text;
    }
}

TEST(PlayerTextTest, AFilledCopyLosesAHalfCharacterAtItsEnd) {
    const std::string han = "\xD6\xD0";
    EXPECT_EQ(commands::DropSplitCharacter("ab\xD6"), "ab");
    EXPECT_EQ(commands::DropSplitCharacter("a" + han), "a" + han);
    EXPECT_EQ(commands::DropSplitCharacter(han + "\xD6"), han);
    EXPECT_EQ(commands::DropSplitCharacter("\xD6\xD6\xD6"), "\xD6\xD6");  // lead, trail, lead
    EXPECT_EQ(commands::DropSplitCharacter(""), "");

    // The callback natives copy at most 1023 bytes of a text.
    FakeServer server;
    char buffer[1024];
    const abi::cell split = server.PushText(std::string(1022, 'k') + han + han);
    plugin::ReadTextArgument(server.amx(), split, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(1022, 'k'));
    const abi::cell whole = server.PushText(std::string(1021, 'k') + han + "k");
    plugin::ReadTextArgument(server.amx(), whole, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(1021, 'k') + han);
}

}  // namespace
}  // namespace kerbo::testing
