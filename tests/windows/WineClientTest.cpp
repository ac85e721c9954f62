// ArenaClient.exe, the Windows build of the game, run under wine on the run's
// private X server: beside a Linux ArenaClient through the Linux Server, with
// Server.exe under wine, and on its own for its options, its menu and its log.
// Keys are real key presses into its window (XTEST), read by the program
// through GetAsyncKeyState; what it draws is read back from the X server.
// Every capture the checks look at is saved under WinePaths::Screenshots().
#include "DesktopTools.h"
#include "ProgramPaths.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "WinePaths.h"
#include "WineSession.h"
#include "WineTools.h"
#include "XvfbDisplay.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Wine makes the prefix at the first program of the run, and draws through
// its own layers: every wait is generous and asserts an outcome.
constexpr int kClientStartTimeout = 180000;
constexpr int kClientTimeout = 30000;
const std::string kTitle = "Zentrofa";
const std::string kWelcomedLine = "NetworkingComponentServer(): Connected to the server. ";
const std::string kReportText = "Player position update";
const std::string kNoContextLine =
    "ArenaClient: the window got no OpenGL context; nothing can be drawn.";
// More than a start's worth of lines on the error stream.
constexpr std::size_t kReadLimit = 1 << 20;
// The 800 by 600 view on the 1920 by 1080 window follows the local player,
// so the window's centre is where it stands.
constexpr double kCenterX = 960.0;
constexpr double kCenterY = 540.0;
// Far enough from the centre to tell a walk from two avatars pushing each
// other apart: 42 world units.
constexpr double kMoved = 100.0;

std::string ClientLogPath()
{
    return WineSession::LocalAppData("VornWorks/Zentrofa/Client/ThreadsLogs/Thread_0.logs");
}

std::string ServerExeLogPath()
{
    return WineSession::LocalAppData("VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs");
}

void SaveScreenshot(const sf::Image& image, const std::string& name)
{
    std::filesystem::create_directories(WinePaths::Screenshots());
    EXPECT_TRUE(image.saveToFile(std::string(WinePaths::Screenshots()) + "/" + name + ".png"));
}

struct Program
{
    explicit Program(std::string programName) : name(std::move(programName)) {}

    std::string name;
    TestProcess process;
    sf::WindowHandle window = 0;
    // Where its window belongs on the screen.
    int left = 0;
};

class WineClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(WineSession::Display().empty()) << "no Xvfb";
        ASSERT_FALSE(WineSession::Wine().empty())
            << "wine is not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(std::filesystem::is_regular_file(WinePaths::ArenaClient()))
            << WinePaths::ArenaClient()
            << " is missing: bash scripts/windows-deps.sh && cmake --build --preset windows";
    }

    void TearDown() override
    {
        DesktopTools::KeyUp("d");
        DesktopTools::KeyUp("s");
    }

    std::string Path(const std::string& name, const std::string& suffix) const
    {
        return WineSession::Folder() + "/" + name + suffix;
    }

    bool StartExe(Program& program, const std::string& exe, const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments{exe};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return program.process.Start(WineSession::Wine(), arguments, WineSession::Environment(),
                                     Path(program.name, ".out"), Path(program.name, ".err"));
    }

    // What the program wrote on its error stream, up to a bound: a client that
    // failed on every frame could write gigabytes.
    std::string Errors(const Program& program) const
    {
        return ReadFileStart(Path(program.name, ".err"), kReadLimit);
    }

    // The program's window: the one titled like the game's that was not
    // there before it started, once it is shown. False when the program
    // ended first, or when the window did not come.
    static bool FindNewWindow(Program& program, const std::vector<sf::WindowHandle>& before)
    {
        // Wine centres the window on the screen, and the screen cuts its
        // bottom off, which no capture allows: each window goes to its own
        // place, side by side, so that each capture shows its own window only.
        WaitUntil(
            [&]
            {
                for (sf::WindowHandle window : DesktopTools::FindWindows(kTitle))
                {
                    if (std::find(before.begin(), before.end(), window) == before.end() &&
                        DesktopTools::IsShown(window))
                    {
                        program.window = window;
                    }
                }
                return program.window != 0 || !program.process.IsRunning();
            },
            kClientStartTimeout);
        // Wine may place it again once shown: moved until it stays.
        return program.window != 0 &&
               WaitUntil([&] { return PutInPlace(program) || !program.process.IsRunning(); },
                         kClientTimeout) &&
               program.process.IsRunning();
    }

    // Starts a Windows program with a window, and waits until its window is
    // in place and `ready` holds (what shows the program past its start).
    // Wine, at times, gives a new window no OpenGL context; the client then
    // says so and ends. That is wine's doing, not the program's: it is
    // started once more.
    void StartWindowed(Program& program, const std::vector<std::string>& options,
                       const std::function<bool()>& ready)
    {
        for (int attempt = 1;; ++attempt)
        {
            program.window = 0;
            const std::vector<sf::WindowHandle> before = DesktopTools::FindWindows(kTitle);
            ASSERT_TRUE(StartExe(program, WinePaths::ArenaClient(), options));
            if (FindNewWindow(program, before) &&
                WaitUntil([&] { return !program.process.IsRunning() || ready(); },
                          kClientStartTimeout) &&
                program.process.IsRunning())
            {
                return;
            }
            sf::IntRect rect;
            const bool known = DesktopTools::GetWindowRect(program.window, rect);
            const int exitCode = program.process.Stop();
            const std::string errors = Errors(program);
            ASSERT_TRUE(attempt == 1 && exitCode == 1 &&
                        errors.find(kNoContextLine) != std::string::npos)
                << program.name << (program.window == 0 ? ": no window" : ": not ready")
                << (known ? ", window at " + std::to_string(rect.left) + "," +
                                std::to_string(rect.top) + ", " + std::to_string(rect.width) +
                                " by " + std::to_string(rect.height)
                          : std::string(", window gone"))
                << ", exit " << exitCode << ": " << errors;
            std::cout << "[   NOTE   ] wine gave the window of " << program.name
                      << " no OpenGL context: started once more" << std::endl;
        }
    }

    // Wine may move its window back where it placed it (centred, cut off by
    // the screen's edge) when another window comes and goes: put back before
    // each capture.
    static bool PutInPlace(const Program& program)
    {
        sf::IntRect rect;
        if (DesktopTools::GetWindowRect(program.window, rect) && rect.left == program.left &&
            rect.top == 0)
        {
            return true;
        }
        DesktopTools::MoveWindow(program.window, program.left, 0);
        return DesktopTools::GetWindowRect(program.window, rect) && rect.left == program.left &&
               rect.top == 0;
    }

    // Holds the key in the walker's window until the watcher's window shows
    // the red avatar where `there` says, whatever the frame rate of either
    // (under wine's software drawing on a busy machine, a few frames a
    // second, each step capped at 40 ms).
    static bool WalkUntilSeen(const Program& walker, const std::string& key, const Program& watcher,
                              const std::string& name,
                              const std::function<bool(const DesktopTools::ColorSpot&)>& there)
    {
        if (!DesktopTools::Focus(walker.window) || !DesktopTools::KeyDown(key))
        {
            return false;
        }
        const bool seen = WaitForRed(watcher, name, there);
        return DesktopTools::KeyUp(key) && seen;
    }

    // Until the window shows the red avatar where `there` says it should be;
    // the last capture is saved under `name`.
    static bool WaitForRed(const Program& program, const std::string& name,
                           const std::function<bool(const DesktopTools::ColorSpot&)>& there)
    {
        sf::Image image;
        const bool seen = WaitUntil(
            [&]
            {
                return PutInPlace(program) && DesktopTools::CaptureWindow(program.window, image) &&
                       there(DesktopTools::FindColor(image, sf::Color::Red));
            },
            kClientTimeout);
        SaveScreenshot(image, name);
        return seen;
    }
};
} // namespace

TEST_F(WineClientTest, HelpAndABadOptionAnswerOnTheStreamsItWasStartedWith)
{
    Program help{"client-help"};
    ASSERT_TRUE(StartExe(help, WinePaths::ArenaClient(), {"--help"}));
    EXPECT_EQ(help.process.WaitForExit(kClientStartTimeout), 0);
    const std::string usage = ReadWholeFile(Path(help.name, ".out"));
    EXPECT_EQ(usage.rfind("Usage: ArenaClient [options]\r\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("  --menu "), std::string::npos) << usage;
    EXPECT_EQ(BareLineFeeds(usage), 0);
    EXPECT_EQ(Errors(help), "");

    Program wrong{"client-wrong"};
    ASSERT_TRUE(StartExe(wrong, WinePaths::ArenaClient(), {"--colour", "blue"}));
    EXPECT_EQ(wrong.process.WaitForExit(kClientStartTimeout), 2);
    const std::string complaint = Errors(wrong);
    EXPECT_EQ(complaint.rfind("ArenaClient: ", 0), 0u) << complaint;
    EXPECT_NE(complaint.find("--colour"), std::string::npos) << complaint;
    EXPECT_EQ(CountOf(complaint, "\r\n"), 1) << complaint;
    EXPECT_EQ(BareLineFeeds(complaint), 0);
    EXPECT_EQ(ReadWholeFile(Path(wrong.name, ".out")), "");
}

// What a player types at a command prompt to look for games: the answer of a
// Server on loopback, one CR LF line, and the line for none on the error
// stream.
TEST_F(WineClientTest, ListPrintsTheGamesFoundInLinesOfTheSystem)
{
    RunningServer server;
    ASSERT_TRUE(server.Start({"--title", "Harbour"}));
    const std::string port = std::to_string(server.Port());
    Program list{"client-list"};
    ASSERT_TRUE(StartExe(list, WinePaths::ArenaClient(),
                         {"--list", "--server", "127.0.0.1:" + port, "--list-wait", "0.5"}));
    EXPECT_EQ(list.process.WaitForExit(kClientStartTimeout), 0) << Errors(list);
    const std::string found = ReadWholeFile(Path(list.name, ".out"));
    EXPECT_EQ(found.rfind("Harbour\t127.0.0.1:" + port + "\t0/256\t", 0), 0u) << found;
    EXPECT_EQ(CountOf(found, " ms\r\n"), 1) << found;
    EXPECT_EQ(BareLineFeeds(found), 0);
    EXPECT_EQ(server.Stop(), "");

    Program none{"client-list-none"};
    ASSERT_TRUE(StartExe(none, WinePaths::ArenaClient(),
                         {"--list", "--server", "127.0.0.1:" + port, "--list-wait", "0.2"}));
    EXPECT_EQ(none.process.WaitForExit(kClientStartTimeout), 1);
    const std::string said = Errors(none);
    // Both streams: a run that once ended with an empty error stream left
    // nothing else to tell why.
    EXPECT_EQ(said.rfind("No games found on this network", 0), 0u)
        << "errors: " << said << "\noutput: " << ReadWholeFile(Path(none.name, ".out"));
    EXPECT_EQ(BareLineFeeds(said), 0);
}

// Wine has no Arial: the texts are drawn with the font beside the program,
// found through the program's path although it runs in another folder.
TEST_F(WineClientTest, TheMenuDrawsItsTextsWithTheFontBesideTheProgram)
{
    ASSERT_NE(std::filesystem::current_path(),
              std::filesystem::path(WinePaths::ArenaClient()).parent_path());
    // Captions white on black left of the boxes; the filled-in name black in
    // its white box.
    Program menu{"client-menu"};
    sf::Image image;
    int captionPixels = 0;
    int typedPixels = 0;
    const auto drawn = [&]
    {
        if (!PutInPlace(menu) || !DesktopTools::CaptureWindow(menu.window, image))
        {
            return false;
        }
        captionPixels = 0;
        typedPixels = 0;
        for (unsigned int y = 100; y < 130; ++y)
        {
            for (unsigned int x = 100; x < 200; ++x)
            {
                captionPixels += image.getPixel(x, y) == sf::Color::White ? 1 : 0;
            }
            for (unsigned int x = 200; x < 400; ++x)
            {
                typedPixels += image.getPixel(x, y) == sf::Color::Black ? 1 : 0;
            }
        }
        return captionPixels > 20 && typedPixels > 20 &&
               image.getPixel(395, 125) == sf::Color::White;
    };
    StartWindowed(menu, {"--menu", "--name", "Zoe", "--server", "127.0.0.1:15999"}, drawn);
    if (image.getSize().x > 0)
    {
        SaveScreenshot(image, "menu-with-fallback-font");
    }
    ASSERT_FALSE(HasFatalFailure())
        << captionPixels << " caption pixels, " << typedPixels << " typed pixels";
    EXPECT_EQ(Errors(menu).find("Erreur de chargement de la police!"), std::string::npos);

    // Escape leaves without playing.
    ASSERT_TRUE(DesktopTools::Focus(menu.window));
    ASSERT_TRUE(DesktopTools::Key("Escape"));
    EXPECT_EQ(menu.process.WaitForExit(kClientTimeout), 0);
}

// A window that gets no OpenGL context (here: an X server without GLX) cannot
// show anything: the client says so in one line, on its error stream and in
// its log, and ends, rather than failing on every frame without end.
TEST_F(WineClientTest, AWindowWithoutOpenGLEndsTheClientWithOneLine)
{
    const XvfbDisplay withoutGlx(1920, 1080, false);
    ASSERT_TRUE(withoutGlx.IsReady());
    const std::string logged = kNoContextLine + " \r\n";
    const int logBefore = CountOf(ReadWholeFile(ClientLogPath()), logged);
    Program blind{"client-without-opengl"};
    ASSERT_TRUE(StartExe(blind, WinePaths::ArenaClient(), {"--menu"}));
    // A client that fails on every frame instead is stopped once it has
    // written more than a start's worth.
    const std::string errorsPath = Path(blind.name, ".err");
    WaitUntil(
        [&]
        {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(errorsPath, error);
            return !blind.process.IsRunning() || (!error && size > kReadLimit);
        },
        kClientStartTimeout);
    EXPECT_EQ(blind.process.Stop(), 1);
    const std::string errors = Errors(blind);
    EXPECT_EQ(CountOf(errors, kNoContextLine), 1) << errors.substr(0, 4096);
    // What the windowing library says of the failure before, a few lines.
    EXPECT_LT(errors.size(), 4096u) << errors.substr(0, 4096);
    EXPECT_EQ(CountOf(ReadWholeFile(ClientLogPath()), logged), logBefore + 1);
}

// A Windows player and a Linux player in one match through the Linux Server:
// each one's walk shows on the other's screen, and the Windows player's
// leaving removes its avatar there. The Windows client's log lands in the
// wine user's application data, with Windows line ends.
TEST_F(WineClientTest, PlaysBesideALinuxClientThroughTheLinuxServer)
{
    RunningServer server;
    ASSERT_TRUE(server.Start());
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    const int logBefore = CountOf(ReadWholeFile(ClientLogPath()), kWelcomedLine);

    Program windows{"mixed-windows"};
    StartWindowed(windows, {"--server", address},
                  [&]
                  { return CountOf(ReadWholeFile(ClientLogPath()), kWelcomedLine) > logBefore; });
    if (HasFatalFailure())
    {
        return;
    }

    TempDirectory linuxData;
    Program linux{"mixed-linux"};
    linux.left = 1920;
    const std::vector<sf::WindowHandle> before = DesktopTools::FindWindows(kTitle);
    ASSERT_TRUE(linux.process.Start(
        ProgramPaths::ArenaClient(), {"--server", address},
        {{"XDG_DATA_HOME", linuxData.Path()}, {"XDG_CONFIG_HOME", linuxData.Path()}},
        Path(linux.name, ".out"), Path(linux.name, ".err")));
    ASSERT_TRUE(FindNewWindow(linux, before)) << Errors(linux);
    const std::string linuxLog =
        linuxData.Path() + "/VornWorks/Zentrofa/Client/ThreadsLogs/Thread_0.logs";
    ASSERT_TRUE(WaitUntilFileContains(linuxLog, kWelcomedLine + "\n", kClientTimeout));

    // Both stand on the spawn point: each sees the other at its centre.
    const auto atCentre = [](const DesktopTools::ColorSpot& red)
    {
        return red.count > 0 && std::abs(red.meanX - kCenterX) < 5 &&
               std::abs(red.meanY - kCenterY) < 5;
    };
    EXPECT_TRUE(WaitForRed(linux, "mixed-linux-sees-windows-player", atCentre));
    EXPECT_TRUE(WaitForRed(windows, "mixed-windows-sees-linux-player", atCentre));

    // D in the Windows window: its avatar walks right on the Linux screen.
    EXPECT_TRUE(WalkUntilSeen(windows, "d", linux, "mixed-linux-after-windows-walked-right",
                              [](const DesktopTools::ColorSpot& red)
                              { return red.count > 0 && red.meanX > kCenterX + kMoved; }));
    // S in the Linux window: its avatar walks down on the Windows screen.
    EXPECT_TRUE(WalkUntilSeen(linux, "s", windows, "mixed-windows-after-linux-walked-down",
                              [](const DesktopTools::ColorSpot& red)
                              { return red.count > 0 && red.meanY > kCenterY + kMoved; }));

    // Closing the Windows window: the program says goodbye and its avatar
    // leaves the Linux screen.
    ASSERT_TRUE(DesktopTools::RequestClose(windows.window));
    EXPECT_EQ(windows.process.WaitForExit(kClientTimeout), 0);
    EXPECT_TRUE(WaitForRed(linux, "mixed-linux-after-windows-left",
                           [](const DesktopTools::ColorSpot& red) { return red.count == 0; }));

    const std::string log = ReadWholeFile(ClientLogPath());
    EXPECT_NE(log.find(kWelcomedLine + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(kReportText), std::string::npos);
    EXPECT_EQ(BareLineFeeds(log), 0);

    // An ASan build checks its memory on the way out, slowly on a busy machine.
    EXPECT_NE(linux.process.Stop(kClientTimeout), -1);
    EXPECT_EQ(server.Stop(), "");
}

// Both Windows programs under wine: the client is welcomed by Server.exe,
// which relays its reports and logs them.
TEST_F(WineClientTest, PlaysThroughServerExe)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(WinePaths::Server()));
    const std::uint16_t port = RunningServer::FreePort();
    const int reportsBefore = CountOf(ReadWholeFile(ServerExeLogPath()), kReportText);
    const int welcomesBefore = CountOf(ReadWholeFile(ClientLogPath()), kWelcomedLine);

    Program server{"exe-server"};
    ASSERT_TRUE(StartExe(server, WinePaths::Server(), {"--port", std::to_string(port)}));
    ASSERT_TRUE(WaitUntilFileContains(Path(server.name, ".out"),
                                      "Successfully bound on port: " + std::to_string(port),
                                      kClientStartTimeout))
        << Errors(server);

    Program client{"exe-client"};
    StartWindowed(
        client, {"--server", "127.0.0.1:" + std::to_string(port)},
        [&] { return CountOf(ReadWholeFile(ClientLogPath()), kWelcomedLine) > welcomesBefore; });
    if (HasFatalFailure())
    {
        return;
    }
    ASSERT_TRUE(DesktopTools::Focus(client.window));
    ASSERT_TRUE(DesktopTools::KeyDown("d"));
    EXPECT_TRUE(WaitUntil(
        [&] { return CountOf(ReadWholeFile(ServerExeLogPath()), kReportText) > reportsBefore; },
        kClientTimeout));
    EXPECT_TRUE(DesktopTools::KeyUp("d"));
    sf::Image image;
    if (DesktopTools::CaptureWindow(client.window, image))
    {
        SaveScreenshot(image, "exe-client-with-server-exe");
    }

    ASSERT_TRUE(DesktopTools::RequestClose(client.window));
    EXPECT_EQ(client.process.WaitForExit(kClientTimeout), 0);
    EXPECT_NE(server.process.Stop(), -1);
}
