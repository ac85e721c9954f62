#pragma once

#include "TempDirectory.h"
#include "TestProcess.h"

#include <SFML/Window/WindowHandle.hpp>

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

// The real ArenaClient program on the X server named by DISPLAY, with its own
// application-data folder and console files, and what the tests need to find
// its window and read what it wrote.
class RunningClient
{
public:
    static constexpr int kTimeout = 20000;
    // The log line of the server's welcome.
    static const std::string kConnectedLogLine;

    // The name only tells the clients of one test apart in its messages.
    explicit RunningClient(std::string name = "client");

    // Starts the program with the arguments. A launcher runs it through
    // another program ("ip netns exec SPACE"); empty for none.
    bool Start(const std::vector<std::string>& arguments,
               const std::vector<std::string>& launcher = {});
    // The same, aimed at a server on this machine's loopback.
    bool StartFor(std::uint16_t serverPort, const std::vector<std::string>& extraArguments = {});
    // The title PlaceWindow looks for, the game's ("Zentrofa") unless set
    // before Start.
    void ExpectTitle(std::string newTitle) { title = std::move(newTitle); }
    // Waits for the window this program opened (one titled as expected that
    // was not there before Start) and puts its top-left corner at x, 0.
    bool PlaceWindow(int x);
    // Stops the program if it still runs; says whether a sanitizer
    // complained. The exit code is the test's to judge (WaitForExit).
    std::string Stop();

    bool IsRunning() { return process.IsRunning(); }
    int WaitForExit(int timeoutMilliseconds = kTimeout)
    {
        return process.WaitForExit(timeoutMilliseconds);
    }
    int Kill() { return process.Kill(); }

    const std::string& Name() const { return name; }
    sf::WindowHandle Window() const { return window; }
    std::string DataFolder() const { return folder.Path() + "/data"; }
    // Where its settings file is (zentrofa/client.conf below it): its own,
    // unless it is given another's before Start.
    std::string ConfigFolder() const
    {
        return configFolder.empty() ? folder.Path() + "/config" : configFolder;
    }
    void ShareConfigFolder(const std::string& path) { configFolder = path; }
    std::string Out() const;
    std::string Err() const;
    // The receive thread's log file.
    std::string Log() const;
    // Until the log holds the text this many times.
    bool WaitForLog(const std::string& text, int count = 1) const;
    // Until the console holds the text this many times.
    bool WaitForOut(const std::string& text, int count = 1) const;

private:
    std::string name;
    TempDirectory folder;
    std::string configFolder;
    std::string title = "Zentrofa";
    TestProcess process;
    std::vector<sf::WindowHandle> windowsBefore;
    sf::WindowHandle window = 0;
};
