#include "Input/KeysHelp.h"
#include "Input/GameKeys.h"

#include <gtest/gtest.h>

namespace
{
TEST(KeysHelp, NamesTheKeysInUse)
{
    EXPECT_EQ(KeysHelp::Line(GameKeys::ByLetter()),
              "Walk Z Q S D, fire T, scores Tab, menu M, help H");
    // Where a US keyboard has W A S D: what a QWERTY layout puts there.
    GameKeys byPosition;
    byPosition.up = Vorn::Key::W;
    byPosition.left = Vorn::Key::A;
    EXPECT_EQ(KeysHelp::Line(byPosition), "Walk W A S D, fire T, scores Tab, menu M, help H");
}

TEST(KeysHelp, ShownForTheFirstSecondsAndWhileHeld)
{
    EXPECT_TRUE(KeysHelp::IsShown(0, false));
    EXPECT_TRUE(KeysHelp::IsShown(KeysHelp::kShownAtStart - 1, false));
    EXPECT_FALSE(KeysHelp::IsShown(KeysHelp::kShownAtStart, false));
    EXPECT_TRUE(KeysHelp::IsShown(10 * KeysHelp::kShownAtStart, true));
}
} // namespace
