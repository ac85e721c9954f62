#include "WineSession.h"

#include "TempDirectory.h"
#include "TestProcess.h"
#include "WineTools.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace
{
constexpr int kSessionTimeout = 60000;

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
        // One wine server for the whole run, kept up (persistent) until the
        // end, and the prefix made once before any test, so that no program's
        // first start carries wine's lines about making it. Wine's desktop
        // process comes with the first program and lives as long as the
        // server; when a headless program (Server.exe, no DISPLAY) is that
        // first one, the desktop has no display driver, and every window
        // made while it lives gets no X window and no OpenGL context. Made
        // here by wineboot, with the display, it is the X desktop throughout.
        if (!wine.empty() && !wineserver.empty())
        {
            std::error_code error;
            std::filesystem::create_directories(folderPath + "/prefix", error);
            std::filesystem::create_directories(folderPath + "/tmp", error);
            TestProcess serving;
            if (serving.Start(wineserver, {"-p"}, WineSession::Environment(),
                              folderPath + "/wineserver-p.out", folderPath + "/wineserver-p.err"))
            {
                EXPECT_EQ(serving.WaitForExit(kSessionTimeout), 0);
            }
            TestProcess making;
            if (making.Start(wine, {"wineboot", "--init"}, WineSession::Environment(),
                             folderPath + "/wineboot.out", folderPath + "/wineboot.err"))
            {
                EXPECT_EQ(making.WaitForExit(kSessionTimeout * 3), 0);
            }
        }
    }

    void TearDown() override
    {
        if (!wineserver.empty())
        {
            // The tests have stopped their programs; the server stays until
            // told, with wine's own processes (the desktop, the services).
            TestProcess stopping;
            if (stopping.Start(wineserver, {"-k"}, WineSession::Environment(),
                               folderPath + "/wineserver-k.out", folderPath + "/wineserver-k.err"))
            {
                stopping.WaitForExit(kSessionTimeout);
            }
            TestProcess waiting;
            if (waiting.Start(wineserver, {"-w"}, WineSession::Environment(),
                              folderPath + "/wineserver.out", folderPath + "/wineserver.err"))
            {
                EXPECT_EQ(waiting.WaitForExit(kSessionTimeout), 0);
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
            // Wine's server makes its folder there and leaves it behind.
            {"TMPDIR", Folder() + "/tmp"},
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
