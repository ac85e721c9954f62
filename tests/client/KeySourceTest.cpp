/*
 * Presses real keys and pointer buttons on the X server and checks that the platform layer reports
 * exactly the expected codes as down. Each table row becomes one test: wait until nothing is down,
 * press, wait for the row's codes, compare them with everything that is down, then release and
 * wait again. The server's key state is shared by these tests, so each must leave it with nothing
 * pressed.
 */
#include "DesktopTools.h"
#include "Platform/PlatformKeys.h"
#include "TestProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A key or button pressed for real on the test's X server (through the XTEST
// extension, as xdotool does), and the virtual-key codes that must then read
// as down.
struct KeySourceCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    std::string press;   // xdotool command that presses it
    std::string release; // and the one that lets it go
    // In ascending order, because it is compared with a list built by counting up: {0x10, 0xA0}
    // matches, {0xA0, 0x10} would not.
    std::vector<int> codes;
};

class KeySourceTest : public ::testing::TestWithParam<KeySourceCase>
{
protected:
    // Drops a key source set earlier, so that the codes are read from the X server.
    void SetUp() override { Platform::SetKeyStateSource(nullptr); }

    // Runs even when a failed assertion ended the test before its own release; a key left down
    // would spoil the next test's first wait.
    void TearDown() override { DesktopTools::Xdotool(GetParam().release); }

    static bool AllDown(const std::vector<int>& codes)
    {
        for (int code : codes)
        {
            if (!Platform::IsKeyDown(static_cast<std::uint8_t>(code)))
            {
                return false;
            }
        }
        return true;
    }

    static std::vector<int> CodesDown()
    {
        std::vector<int> down;
        // The counter is an int because a byte would wrap from 255 to 0 and the loop would never
        // end.
        for (int code = 0; code < 256; ++code)
        {
            if (Platform::IsKeyDown(static_cast<std::uint8_t>(code)))
            {
                down.push_back(code);
            }
        }
        return down;
    }
};
} // namespace

TEST_P(KeySourceTest, TheSystemKeyStateReadsTheXServersKeyboardAndPointer)
{
    const KeySourceCase& c = GetParam();
    ASSERT_TRUE(WaitUntil([] { return CodesDown().empty(); }, 10000)) << "nothing is down at first";

    ASSERT_TRUE(DesktopTools::Xdotool(c.press));
    // Not an ASSERT: after a timeout the comparison below still shows which codes were down.
    EXPECT_TRUE(WaitUntil([&] { return AllDown(c.codes); }, 10000));
    EXPECT_EQ(CodesDown(), c.codes) << "no other code reads as down";

    ASSERT_TRUE(DesktopTools::Xdotool(c.release));
    EXPECT_TRUE(WaitUntil([] { return CodesDown().empty(); }, 10000));
}

// A modifier has two codes, the general one and the left one, so Shift_L must read as 0x10 and
// 0xA0 together. X numbers the middle button 2 and the right one 3, hence "mousedown 3" with 0x02
// and "mousedown 2" with 0x04.
INSTANTIATE_TEST_SUITE_P(
    Platform, KeySourceTest,
    ::testing::Values(
        KeySourceCase{"LetterD", "keydown d", "keyup d", {'D'}},
        KeySourceCase{"LetterZ", "keydown z", "keyup z", {'Z'}},
        KeySourceCase{"Digit7", "keydown 7", "keyup 7", {'7'}},
        KeySourceCase{"LeftArrow", "keydown Left", "keyup Left", {0x25}},
        KeySourceCase{"DownArrow", "keydown Down", "keyup Down", {0x28}},
        KeySourceCase{"Enter", "keydown Return", "keyup Return", {0x0D}},
        KeySourceCase{"Escape", "keydown Escape", "keyup Escape", {0x1B}},
        KeySourceCase{"Space", "keydown space", "keyup space", {0x20}},
        KeySourceCase{"Tab", "keydown Tab", "keyup Tab", {0x09}},
        KeySourceCase{"Backspace", "keydown BackSpace", "keyup BackSpace", {0x08}},
        KeySourceCase{"PageDown", "keydown Next", "keyup Next", {0x22}},
        KeySourceCase{"F5", "keydown F5", "keyup F5", {0x74}},
        KeySourceCase{"Keypad4", "keydown KP_4", "keyup KP_4", {0x64}},
        KeySourceCase{"KeypadAdd", "keydown KP_Add", "keyup KP_Add", {0x6B}},
        KeySourceCase{"Minus", "keydown minus", "keyup minus", {0xBD}},
        KeySourceCase{"LeftBracket", "keydown bracketleft", "keyup bracketleft", {0xDB}},
        // Left sides only: xdotool holds the left modifier too when it presses
        // a right one.
        KeySourceCase{"LeftShiftIsAlsoShift", "keydown Shift_L", "keyup Shift_L", {0x10, 0xA0}},
        KeySourceCase{
            "LeftControlIsAlsoControl", "keydown Control_L", "keyup Control_L", {0x11, 0xA2}},
        KeySourceCase{"LeftAltIsAlsoAlt", "keydown Alt_L", "keyup Alt_L", {0x12, 0xA4}},
        KeySourceCase{"LeftMouseButton", "mousedown 1", "mouseup 1", {0x01}},
        KeySourceCase{"RightMouseButton", "mousedown 3", "mouseup 3", {0x02}},
        KeySourceCase{"MiddleMouseButton", "mousedown 2", "mouseup 2", {0x04}}),
    [](const ::testing::TestParamInfo<KeySourceCase>& info) { return info.param.name; });
