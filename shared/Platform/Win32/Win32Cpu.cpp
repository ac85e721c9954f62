#include "Platform/PlatformCpu.h"

bool Platform::CpuHasAvx2()
{
    // MinGW-w64's GCC does not align the stack for 32-byte vectors kept
    // there (its bug 54412), so 256-bit code may fault on Windows: the
    // plain loops serve there.
    return false;
}
