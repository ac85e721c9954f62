#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

void FuzzCheck(bool holds, const char* invariant)
{
    if (holds)
    {
        return;
    }
    // Straight to the error stream: the console streams of the code under
    // test are silenced while it runs.
    std::fprintf(stderr, "Fuzz invariant violated: %s\n", invariant);
    std::abort();
}
