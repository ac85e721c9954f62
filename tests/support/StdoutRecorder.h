#pragma once

#include <sstream>
#include <streambuf>
#include <string>

// Sends std::cout to a string while it lives. Unlike CaptureStdoutOf, what
// was written so far can be read at any moment, for instance from inside a
// call that is still printing.
class StdoutRecorder
{
public:
    StdoutRecorder();
    ~StdoutRecorder();
    StdoutRecorder(const StdoutRecorder&) = delete;
    StdoutRecorder& operator=(const StdoutRecorder&) = delete;

    std::string Text() const { return recorded.str(); }

private:
    std::ostringstream recorded;
    std::streambuf* previous;
};
