#include "ConnectionMenu.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
TEST(ConnectionMenu, StartsEmptyAndFindsItsBuildTimeFont)
{
    testing::internal::CaptureStderr();
    ConnectionMenu menu;
    std::cerr.flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(menu.GetPseudo(), "");
    EXPECT_EQ(menu.GetIP(), "");
    EXPECT_EQ(menu.GetPort(), "");
    EXPECT_FALSE(menu.IsValidated());
}
} // namespace
