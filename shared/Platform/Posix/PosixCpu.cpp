#include "Platform/PlatformCpu.h"

bool Platform::CpuHasAvx2()
{
    // Asks the processor (CPUID) and whether the system saves the wide
    // registers; answered once, as the program starts to use it.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2") != 0;
    return hasAvx2;
}
