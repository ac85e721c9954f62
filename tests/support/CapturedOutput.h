#pragma once

#include <cstdio>
#include <functional>
#include <string>

// What the process writes to its standard output (or error) descriptor while
// the object lives, whatever stream or thread it writes through. What was
// written so far can be read at any moment, for instance from inside a call
// that is still printing. One capture of a descriptor at a time.
class CapturedOutput
{
public:
    enum class Stream
    {
        Out,
        Error,
    };

    explicit CapturedOutput(Stream stream = Stream::Out);
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Flushes the streams first, so that nothing written is left behind.
    std::string Text() const;

private:
    int descriptor;
    int saved = -1;
    std::FILE* file = nullptr;
};

// What the callable writes to the process's standard output (or error)
// descriptor.
std::string CaptureStdoutOf(const std::function<void()>& action);
std::string CaptureStderrOf(const std::function<void()>& action);
