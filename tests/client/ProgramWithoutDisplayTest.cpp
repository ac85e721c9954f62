#include "TempDirectory.h"
#include "TestProcess.h"

#include <gtest/gtest.h>

#include <string>

TEST(ArenaClientProgramTest, WithoutADisplayItSaysSoAndExitsWithAnError)
{
    TempDirectory folder;
    TestProcess client;
    const std::string out = folder.Path() + "/stdout.txt";
    const std::string err = folder.Path() + "/stderr.txt";
    ASSERT_TRUE(client.Start(ARENA_CLIENT_PATH, {},
                             {{"DISPLAY", ""}, {"XDG_DATA_HOME", folder.Path()}}, out, err));
    EXPECT_EQ(client.WaitForExit(10000), 1);
    EXPECT_EQ(ReadWholeFile(err), "Failed to assign pointer.\n"
                                  "ArenaClient: the game cannot start without its window.\n");
    EXPECT_EQ(ReadWholeFile(out), "");
}
