/*
 * Prints the failed class's name and returns; recovery is the caller's.
 */
#include "Engine/AllocationFailure.h"

#include <iostream>

void ReportFailedAllocation(const char* className)
{
    std::cerr << "Failed to allocate memory for " << className << std::endl;
}
