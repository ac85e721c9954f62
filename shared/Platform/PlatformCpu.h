#pragma once

// What the processor the program runs on can do, for the few loops that have
// a faster form on some processors.
namespace Platform
{
// Whether the processor and the system support AVX2 (256-bit integer
// vectors); false where the program must not use them.
bool CpuHasAvx2();
} // namespace Platform
