/*
 * Checks that two new GUIDs differ and print as 38 characters: 32 digits, four hyphens and two
 * braces.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

namespace kerbo::platform {
namespace {

TEST(GuidTest, EachGuidIsNewAndPrintsInRegistryForm) {
    const Guid a = CreateGuid();
    const Guid b = CreateGuid();
    EXPECT_NE(a, b);
    const std::string text = GuidText(a);
    ASSERT_EQ(text.size(), 38u);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text[9], '-');
    EXPECT_EQ(text.back(), '}');
}

}  // namespace
}  // namespace kerbo::platform
