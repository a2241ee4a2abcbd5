/*
 * Checks the two conversions a stored change depends on: a statement kind to its name and back,
 * and a float to parameter text and back. Both must be lossless.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/database/change.h"

namespace kerbo::store {
namespace {

TEST(StoreChangeTest, EveryKindHasANameThatGivesItBack) {
    for (std::size_t i = 0; i < kStatementKindCount; ++i) {
        const auto kind = static_cast<StatementKind>(i);
        const std::string_view name = StatementKindName(kind);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(StatementKindNamed(name), kind) << name;
    }
    // The names are what old journals hold: a renamed one would lose them.
    EXPECT_EQ(StatementKindName(StatementKind::kInsertFinish), "insert_finish");
    EXPECT_EQ(StatementKindName(StatementKind::kDeleteTrack), "delete_track");
    // Lookup takes the exact name only: another case, a trailing blank, a mere beginning or a
    // number finds no kind.
    for (const char* other : {"", "5", "Insert_finish", "insert_finish ", "insert"}) {
        EXPECT_FALSE(StatementKindNamed(other)) << other;
    }
}

TEST(StoreChangeTest, FloatParametersReadBackBitForBit) {
    for (float value : {0.0f, 0.1f, 12.345f, 2147483648.0f, 1e-7f, -3.25f}) {
        // Exact equality, so the text must carry enough digits for 0.1f to come back as the same
        // float.
        EXPECT_EQ(std::stof(FloatParameter(value)), value);
    }
}

}  // namespace
}  // namespace kerbo::store
