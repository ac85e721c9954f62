// The capture every test reads console lines through: whatever writes to the
// descriptor lands in it, and ending it gives the console back at once.
#include "CapturedOutput.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace
{
// What the descriptor refers to: the console, a file, a pipe.
std::string Target(int descriptor)
{
    // On Linux this link names whatever the descriptor has open, so a changed target shows that
    // the descriptor was redirected.
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    char target[512] = {};
    // readlink() adds no terminator, so the returned length decides where the text ends. A failure
    // gives an empty string.
    const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

TEST(CapturedOutputTest, TakesEveryWriterOfTheDescriptorAndCanBeReadMeanwhile)
{
    CapturedOutput out;
    // iostream, stdio and write() have separate routes to the descriptor. Flushing each one, and
    // joining the thread, fixes the order of the expected text.
    std::cout << "stream " << std::flush;
    std::printf("stdio ");
    std::fflush(stdout);
    std::thread([] { EXPECT_EQ(write(STDOUT_FILENO, "thread ", 7), 7); }).join();
    // Left in the buffer on purpose: Text() has to flush it out itself.
    std::cout << "unflushed";
    EXPECT_EQ(out.Text(), "stream stdio thread unflushed");
    std::cout << " more";
    EXPECT_EQ(out.End(), "stream stdio thread unflushed more");
    EXPECT_EQ(out.Text(), "stream stdio thread unflushed more");
}

TEST(CapturedOutputTest, EndGivesBackTheDescriptorAndWhatTheCaptureOpened)
{
    const std::string console = Target(STDERR_FILENO);
    // Counted before the capture opens its temporary file and its duplicate of the descriptor, so
    // that either one left open would raise the later count.
    const int descriptors = CountOpenDescriptors(getpid());
    {
        CapturedOutput err(CapturedOutput::Stream::Error);
        std::cerr << "captured\n";
        EXPECT_NE(Target(STDERR_FILENO), console);
        EXPECT_EQ(err.End(), "captured\n");
        EXPECT_EQ(Target(STDERR_FILENO), console);
        EXPECT_EQ(CountOpenDescriptors(getpid()), descriptors);
        EXPECT_EQ(err.End(), "captured\n");
    }
    EXPECT_EQ(Target(STDERR_FILENO), console);
    EXPECT_EQ(CountOpenDescriptors(getpid()), descriptors);
}

// Captures of different descriptors can be nested. The innermost callable writes to both, and the
// error text passes the inner capture by and reaches the outer one.
TEST(CapturedOutputTest, HelpersTakeTheirOwnDescriptorOnly)
{
    std::string inner;
    const std::string outer = CaptureStderrOf(
        [&]
        {
            inner = CaptureStdoutOf(
                []
                {
                    std::cout << "out";
                    std::cerr << "err";
                });
        });
    EXPECT_EQ(inner, "out");
    EXPECT_EQ(outer, "err");
}
} // namespace
