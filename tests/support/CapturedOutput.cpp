/*
 * Points a standard descriptor at an unnamed temporary file and puts the saved original back on
 * destruction. Without a temporary file nothing is redirected and the text is empty.
 */
#include "CapturedOutput.h"

#include <unistd.h>

#include <iostream>

namespace
{
void FlushAll()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}
} // namespace

CapturedOutput::CapturedOutput(Stream stream)
    : descriptor(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO)
{
    // Text buffered earlier must reach the old target before the switch, or it would land in the
    // capture.
    FlushAll();
    file = std::tmpfile();
    if (file == nullptr)
    {
        return;
    }
    saved = dup(descriptor);
    dup2(fileno(file), descriptor);
}

CapturedOutput::~CapturedOutput()
{
    FlushAll();
    if (saved >= 0)
    {
        dup2(saved, descriptor);
        close(saved);
    }
    if (file != nullptr)
    {
        std::fclose(file);
    }
}

std::string CapturedOutput::Text() const
{
    FlushAll();
    std::string text;
    if (file == nullptr)
    {
        return text;
    }
    char buffer[4096];
    for (off_t offset = 0;;)
    {
        // pread() leaves the file offset alone. The redirected descriptor shares that offset, so
        // seeking here would make later output overwrite earlier text.
        const ssize_t length = pread(fileno(file), buffer, sizeof(buffer), offset);
        if (length <= 0)
        {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(length));
        offset += length;
    }
}

std::string CaptureStdoutOf(const std::function<void()>& action)
{
    const CapturedOutput captured(CapturedOutput::Stream::Out);
    action();
    return captured.Text();
}

std::string CaptureStderrOf(const std::function<void()>& action)
{
    const CapturedOutput captured(CapturedOutput::Stream::Error);
    action();
    return captured.Text();
}
