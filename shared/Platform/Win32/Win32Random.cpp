#include "Platform/PlatformRandom.h"

// The cryptography header needs the base Windows declarations first.
#include <windows.h>

#include <bcrypt.h>

#include <climits>

bool Platform::SystemSecureRandomBytes(void* buffer, std::size_t size)
{
    if (size > ULONG_MAX)
    {
        return false;
    }
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}
