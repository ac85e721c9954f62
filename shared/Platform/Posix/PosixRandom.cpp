/*
 * Fills a buffer from the kernel's random source; true means every byte was written.
 */
#include "Platform/PlatformRandom.h"

#include <sys/random.h>

#include <cerrno>

bool Platform::SystemSecureRandomBytes(void* buffer, std::size_t size)
{
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    std::size_t filled = 0;
    while (filled < size)
    {
        // A large request may come back short, so the next call asks only for the remainder.
        const ssize_t got = ::getrandom(bytes + filled, size - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}
