#include "GameWindow.h"
#include "ProcessDisplay.h"

#include <gtest/gtest.h>

namespace
{
// One X server and one game window for the whole test process: the window is
// never released, and the graphics library keeps its connection to the
// server until the process ends.
class GameWindowEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Started before the graphics library sets anything up, so that the
        // server goes last, after everything that may still talk to it.
        ASSERT_TRUE(DesktopTools::ProcessDisplay().IsReady()) << "Xvfb did not start";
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
