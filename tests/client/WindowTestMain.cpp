#include "GameWindow.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
XvfbDisplay* display = nullptr;

void StopDisplay()
{
    delete display;
    display = nullptr;
}

// One X server and one game window for the whole test process: the window is
// never released, and the graphics library keeps its connection to the
// server until the process ends.
class GameWindowEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Registered before the graphics library sets anything up, so that
        // the server goes last, after everything that may still talk to it.
        std::atexit(StopDisplay);
        display = new XvfbDisplay();
        ASSERT_TRUE(display->IsReady()) << "Xvfb did not start";
        CreateGameWindow(GetGameWindow());
        ASSERT_NE(*GetGameWindow(), nullptr);
    }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GameWindowEnvironment());
    return RUN_ALL_TESTS();
}
