#include "Platform/PlatformConsole.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace
{
// What the error stream says while it leads nowhere. Only the start of it is
// kept: a failed start writes its reason first, and a server that runs for
// days must not grow with every complaint.
class HeldErrors : public std::streambuf
{
public:
    std::string Take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::string taken;
        taken.swap(text);
        return taken;
    }

protected:
    int_type overflow(int_type character) override
    {
        if (traits_type::eq_int_type(character, traits_type::eof()))
        {
            return traits_type::not_eof(character);
        }
        const char byte = traits_type::to_char_type(character);
        xsputn(&byte, 1);
        return character;
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const std::size_t room = kKept - text.size();
        text.append(bytes, std::min(room, static_cast<std::size_t>(count)));
        return count;
    }

private:
    static constexpr std::size_t kKept = 16 * 1024;
    std::mutex mutex;
    std::string text;
};

HeldErrors heldErrors;
std::streambuf* originalErrorBuffer = nullptr;

// Whether the process was handed a usable stream: a GUI program started from
// Explorer or from a console gets none, one whose streams were redirected
// gets files or pipes.
bool HasStandardStream(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void ReleaseHeldErrors()
{
    if (originalErrorBuffer == nullptr)
    {
        return;
    }
    std::cerr.rdbuf(originalErrorBuffer);
    originalErrorBuffer = nullptr;
    const std::string held = heldErrors.Take();
    std::cerr << held << std::flush;
}
} // namespace

void Platform::OpenConsole()
{
    const bool outputRedirected = HasStandardStream(STD_OUTPUT_HANDLE);
    const bool errorsRedirected = HasStandardStream(STD_ERROR_HANDLE);
    if (!outputRedirected)
    {
        AllocConsole();
        FILE* stream = nullptr;
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONIN$", "r", stdin);
    }
    if (!errorsRedirected && originalErrorBuffer == nullptr)
    {
        originalErrorBuffer = std::cerr.rdbuf(&heldErrors);
    }
}

void Platform::UseParentConsole()
{
    std::cout.flush();
    const bool outputRedirected = HasStandardStream(STD_OUTPUT_HANDLE);
    const bool errorsRedirected = HasStandardStream(STD_ERROR_HANDLE);
    if (!outputRedirected || !errorsRedirected)
    {
        // A console of its own vanishes with the process; the parent's stays.
        FreeConsole();
        if (AttachConsole(ATTACH_PARENT_PROCESS))
        {
            FILE* stream = nullptr;
            if (!outputRedirected)
            {
                freopen_s(&stream, "CONOUT$", "w", stdout);
            }
            if (!errorsRedirected)
            {
                freopen_s(&stream, "CONOUT$", "w", stderr);
            }
            // The parent's prompt is already on the line: start a fresh one.
            std::cout << std::endl;
        }
    }
    ReleaseHeldErrors();
}
