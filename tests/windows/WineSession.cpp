#include "WineSession.h"

#include "TempDirectory.h"
#include "TestProcess.h"
#include "WineTools.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr int kTimeout = 60000;

class Session : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Two full-HD windows side by side.
        display = std::make_unique<XvfbDisplay>(3840, 1080);
        displayName = display->IsReady() ? display->Name() : std::string();
        folder = std::make_unique<TempDirectory>();
        folderPath = folder->Path();
        wine = FindOnPath("wine");
        wineserver = FindOnPath("wineserver");
        // Made once, before any test, so that no program's first start
        // carries wine's lines about making it.
        if (!wine.empty())
        {
            TestProcess making;
            if (making.Start(wine, {"wineboot", "--init"}, WineSession::Environment(),
                             folderPath + "/wineboot.out", folderPath + "/wineboot.err"))
            {
                EXPECT_EQ(making.WaitForExit(kTimeout * 3), 0);
            }
        }
    }

    void TearDown() override
    {
        if (!wineserver.empty())
        {
            TestProcess waiting;
            if (waiting.Start(wineserver, {"-w"}, WineSession::Environment(),
                              folderPath + "/wineserver.out", folderPath + "/wineserver.err"))
            {
                EXPECT_EQ(waiting.WaitForExit(kTimeout), 0);
            }
        }
        folder.reset();
        display.reset();
    }

    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<TempDirectory> folder;
    std::string displayName;
    std::string folderPath;
    std::string wine;
    std::string wineserver;
};

Session* const session = static_cast<Session*>(::testing::AddGlobalTestEnvironment(new Session));
} // namespace

const std::string& WineSession::Wine()
{
    return session->wine;
}

const std::string& WineSession::Wineserver()
{
    return session->wineserver;
}

const std::string& WineSession::Folder()
{
    return session->folderPath;
}

const std::string& WineSession::Account()
{
    static const std::string account = "Zoë";
    return account;
}

std::map<std::string, std::string> WineSession::Environment()
{
    return {{"WINEPREFIX", Folder() + "/prefix"},
            {"WINEDEBUG", "-all"},
            {"USER", Account()},
            {"LOGNAME", Account()},
            // No Mono or Gecko to offer installing: neither program needs them.
            {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

std::string WineSession::LocalAppData(const std::string& tail)
{
    return Folder() + "/prefix/drive_c/users/" + Account() + "/AppData/Local/" + tail;
}

const std::string& WineSession::Display()
{
    return session->displayName;
}
