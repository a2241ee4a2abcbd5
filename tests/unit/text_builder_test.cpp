/*
 * Appends pieces to an existing string through a TextBuilder and compares the string only after
 * the builder's block has closed, because the text is finished when the builder is destroyed.
 */
#include "platform/text_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kerbo::platform {
namespace {

// The text a builder leaves behind, whatever room it was promised: pieces
// beyond the promise make it grow, and nothing written before is lost.
TEST(TextBuilderTest, AppendsPastTheExpectedRoomAndEndsAtWhatWasWritten) {
    struct Case {
        const char* what;
        std::size_t expected;
        int repeats;
    };
    const Case cases[] = {
        {"no room promised", 0, 50},
        {"room for a few pieces", 16, 50},
        {"more room than used", 4096, 3},
    };
    for (const Case& c : cases) {
        std::string text = "title\n";
        std::string wanted = text;
        {
            TextBuilder builder(text, c.expected);
            for (int i = 0; i < c.repeats; ++i) {
                // The explicit length keeps the zero byte inside the piece; as a C string it would
                // end after "ab".
                builder << "{FFFFFF}" << i << std::string_view("ab\0c", 4) << '|'
                        << std::int64_t{-i};
                // Eight bytes are asked for but two are used. Advance(2) decides what counts, so
                // the next piece must follow "nm" directly.
                char* room = builder.Room(8);
                room[0] = 'n';
                room[1] = 'm';
                builder.Advance(2);
                wanted += "{FFFFFF}" + std::to_string(i) + std::string("ab\0c", 4) + "|" +
                          std::to_string(-i) + "nm";
            }
        }
        EXPECT_EQ(text, wanted) << c.what;
    }
}

TEST(TextBuilderTest, NumbersAreWrittenAsPrintfWritesThem) {
    std::string text;
    {
        TextBuilder builder(text, 0);
        // The smallest value has no positive counterpart in 64 bits, so negating it first would
        // overflow.
        builder << std::numeric_limits<std::int64_t>::min() << ' '
                << std::numeric_limits<std::int32_t>::max() << ' ' << std::int32_t{0} << ' '
                << std::int32_t{-7};
    }
    EXPECT_EQ(text, "-9223372036854775808 2147483647 0 -7");
}

}  // namespace
}  // namespace kerbo::platform
