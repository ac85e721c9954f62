#include "FuzzEnvironment.h"

#include "MiscUtils.h"
#include "NetworkingComponent.h"
#include "Platform/PlatformClock.h"

#include <iostream>
#include <streambuf>

namespace
{
std::uint32_t now = FuzzEnvironment::kStartTime;

// Takes everything and keeps nothing.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};
} // namespace

void FuzzEnvironment::Start(ProgramSettings settings)
{
    // Never destroyed: the streams flush into it when the process ends.
    static NullBuffer* const silence = new NullBuffer();
    std::cout.rdbuf(silence);
    std::cerr.rdbuf(silence);
    settings.programFolder = "/ZentrofaFuzz/";
    // Small enough that long inputs reach the rotation too.
    settings.logRotation.limitBytes = 64 * 1024;
    settings.logRotation.keep = 1;
    ProgramSettings::Set(settings);
    Platform::SetMillisecondClock([] { return now; });
}

void FuzzEnvironment::Reset()
{
    now = kStartTime;
    MiscUtils::SeedRandomNumbers(0x5eed);
    Vorn::NetworkingComponent::nextMessageNumber = 1;
}

void FuzzEnvironment::Advance(std::uint32_t milliseconds)
{
    now += milliseconds;
}

std::uint32_t FuzzEnvironment::Now()
{
    return now;
}
