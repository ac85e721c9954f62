#pragma once

#include <string>
#include <vector>

// Figures the benchmarks report alike, so that their tables can be read side
// by side.

// The value below which the given share (0 to 1) of the values lie; 0 for
// none. Reorders the values.
double Percentile(std::vector<double>& values, double share);

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg
// gives it: what else ran beside the benchmark.
std::string LoadAverage();
