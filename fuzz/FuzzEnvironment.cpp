/*
 * Replaces the program's clock, secure random source and console streams with ones driven by
 * variables of this file, so that an input replays with the same values. Start installs the
 * callbacks and the stream buffer; they look at the variables on each call, so Reset and Advance
 * only have to change those. Reset leaves the thread record and its log alone, and these carry
 * over from one input to the next.
 */
#include "FuzzEnvironment.h"

#include "Logs/LogsManager.h"
#include "Net/NetworkingComponent.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformRandom.h"
#include "Util/MiscUtils.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

namespace
{
std::uint32_t now = FuzzEnvironment::kStartTime;
// Secure random numbers in a sequence the inputs can name: 1, 2, 3...
std::uint64_t nextSecret = 1;

// Keeps what is written, starting over when it would grow past its bound.
class MemoryBuffer : public std::streambuf
{
public:
    static constexpr std::size_t kBound = 256 * 1024;

    // Reserved in full once: xsputn never lets the text outgrow the bound, so appending does not
    // reallocate.
    MemoryBuffer() { text.reserve(kBound); }
    std::string_view Text() const { return text; }
    void Clear() { text.clear(); }

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof())
        {
            const char character = static_cast<char>(c);
            xsputn(&character, 1);
        }
        return c;
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        const std::size_t size = static_cast<std::size_t>(count);
        // The whole text is dropped, not just its oldest part: with 262,000 bytes held, a write of
        // 200 leaves only those 200. A single write larger than the bound keeps its first kBound
        // bytes.
        if (text.size() + size > kBound)
        {
            text.clear();
        }
        text.append(data, std::min(size, kBound));
        // Reports the full count even when the text was cut, since a smaller one would put the
        // writing stream into a failed state.
        return count;
    }

private:
    std::string text;
};

// Never destroyed: the streams flush into it when the process ends.
MemoryBuffer* const console = new MemoryBuffer();
} // namespace

void FuzzEnvironment::Start(ProgramSettings settings)
{
    std::cout.rdbuf(console);
    std::cerr.rdbuf(console);
    settings.programFolder = "/ZentrofaFuzz/";
    // Small enough that long inputs reach the rotation too.
    settings.logRotation.limitBytes = 64 * 1024;
    settings.logRotation.keep = 1;
    ProgramSettings::Set(settings);
    Platform::SetMillisecondClock([] { return now; });
    Platform::SetSecureRandomSource(
        [](void* buffer, std::size_t size)
        {
            unsigned char* bytes = static_cast<unsigned char*>(buffer);
            // Each started block of eight bytes uses up one number: a request for 12 bytes copies
            // one number whole and four bytes of the next, and the request after it begins with a
            // third.
            for (std::size_t done = 0; done < size; done += sizeof(nextSecret))
            {
                std::memcpy(bytes + done, &nextSecret, std::min(sizeof(nextSecret), size - done));
                ++nextSecret;
            }
            return true;
        });
}

void FuzzEnvironment::Reset()
{
    now = kStartTime;
    nextSecret = 1;
    console->Clear();
    MiscUtils::SeedRandomNumbers(0x5eed);
    Vorn::NetworkingComponent::nextMessageNumber = 1;
}

void FuzzEnvironment::Advance(std::uint32_t milliseconds)
{
    // Unsigned, so a long run of advances wraps past zero instead of overflowing.
    now += milliseconds;
}

std::uint32_t FuzzEnvironment::Now()
{
    return now;
}

std::string_view FuzzEnvironment::Console()
{
    return console->Text();
}

ThreadStruct& FuzzEnvironment::Thread()
{
    // Never destroyed: inputs run until the process ends.
    static ThreadStruct* const thread = []
    {
        ThreadStruct* made = new ThreadStruct();
        made->logsManager = new LogsManager("Thread_1.logs", "ThreadsLogs");
        made->logsManager->Remove();
        made->logsManager->SetBatching(true);
        return made;
    }();
    return *thread;
}
