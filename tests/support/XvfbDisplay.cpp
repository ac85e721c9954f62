/*
 * Runs an Xvfb child process for the object's life and points this process's environment at it.
 * The constructor learns the display number through a pipe; the destructor stops the server and
 * puts DISPLAY back.
 */
#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace
{
// Mesa's software rasteriser's threads per program.
const char* const kRasterThreads = "LP_NUM_THREADS";
} // namespace

XvfbDisplay::XvfbDisplay(int width, int height, bool withGlx) : width(width), height(height)
{
    if (const char* current = std::getenv("DISPLAY"))
    {
        hadDisplay = true;
        previousDisplay = current;
    }

    // Xvfb writes the display number it chose to the descriptor it is given.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        return;
    }
    const std::string fd = std::to_string(pipeEnds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The list keeps pointers into fd and screen, so both must live until the fork.
    std::vector<const char*> arguments{"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                                       screen.c_str(), "-nolisten",  "tcp",      "-noreset"};
    if (!withGlx)
    {
        arguments.insert(arguments.end(), {"-extension", "GLX"});
    }
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execvp("Xvfb", const_cast<char* const*>(arguments.data()));
        // Reached only when execvp fails; _exit skips the exit handlers copied from the parent.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies early ends the read at once instead
    // of leaving the poll to time out.
    close(pipeEnds[1]);
    if (child < 0)
    {
        close(pipeEnds[0]);
        return;
    }

    std::string number;
    pollfd waitFor{pipeEnds[0], POLLIN, 0};
    // The ten seconds apply to each character, not to the whole number.
    while (poll(&waitFor, 1, 10000) > 0)
    {
        char c = 0;
        if (read(pipeEnds[0], &c, 1) != 1 || c == '\n')
        {
            break;
        }
        number += c;
    }
    close(pipeEnds[0]);

    // Kept even when no number came, so the destructor still stops the child.
    serverPid = child;
    if (!number.empty())
    {
        name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
        if (std::getenv(kRasterThreads) == nullptr)
        {
            setenv(kRasterThreads, "1", 1);
            setRasterThreads = true;
        }
        ready = true;
    }
}

XvfbDisplay::~XvfbDisplay()
{
    if (serverPid > 0)
    {
        kill(serverPid, SIGTERM);
        int status = 0;
        // Waits for the server to end, which also leaves no zombie process.
        waitpid(serverPid, &status, 0);
    }
    if (setRasterThreads)
    {
        unsetenv(kRasterThreads);
    }
    if (hadDisplay)
    {
        setenv("DISPLAY", previousDisplay.c_str(), 1);
    }
    else
    {
        unsetenv("DISPLAY");
    }
}
