/*
 * Draws from the replacement source when one is set, otherwise from the system's; a replacement's
 * failure is returned, without falling back to the system.
 */
#include "Platform/PlatformRandom.h"

#include <utility>

namespace
{
Platform::RandomSource& ReplacedSource()
{
    static Platform::RandomSource source;
    return source;
}
} // namespace

bool Platform::SecureRandomBytes(void* buffer, std::size_t size)
{
    if (ReplacedSource())
    {
        return ReplacedSource()(buffer, size);
    }
    return SystemSecureRandomBytes(buffer, size);
}

void Platform::SetSecureRandomSource(RandomSource source)
{
    ReplacedSource() = std::move(source);
}
