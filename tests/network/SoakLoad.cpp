#include "SoakLoad.h"

#include <cerrno>
#include <cstdlib>

namespace
{
// Unset leaves value as it is; false for a value that is not a whole number
// from lowest to highest.
bool ReadWhole(const char* name, int lowest, int highest, int& value, std::string& problem)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
    {
        return true;
    }
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < lowest || parsed > highest)
    {
        problem = std::string(name) + "='" + text + "': a whole number from " +
                  std::to_string(lowest) + " to " + std::to_string(highest) + " is needed";
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}
} // namespace

SoakLoad SoakLoad::FromEnvironment()
{
    SoakLoad load;
    // A week at most; a client sends at most once a millisecond.
    if (ReadWhole("ZENTROFA_SOAK_SECONDS", kShortestSeconds, 7 * 24 * 3600, load.seconds,
                  load.problem))
    {
        ReadWhole("ZENTROFA_SOAK_HZ", 1, 1000, load.hz, load.problem);
    }
    return load;
}
