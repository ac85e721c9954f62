#include "ProcessDisplay.h"

#include <gtest/gtest.h>

namespace
{
// Started before the graphics library sets anything up, so that the X server
// goes last, after everything that may still talk to it; and before the first
// case, since some cases talk to the server without a window of their own.
class DisplayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(DesktopTools::ProcessDisplay().IsReady()) << "Xvfb did not start";
    }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment());
    return RUN_ALL_TESTS();
}
