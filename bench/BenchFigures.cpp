/*
 * Picks a percentile out of measured values and reads the system's load figures as text.
 */
#include "BenchFigures.h"

#include <algorithm>
#include <cstddef>
#include <fstream>

double Percentile(std::vector<double>& values, double share)
{
    if (values.empty())
    {
        return 0.0;
    }
    // Four values at share 0.5 give index 2, the third smallest; share 1 would give 4, so it is
    // capped at 3.
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                     values.end());
    return values[index];
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
