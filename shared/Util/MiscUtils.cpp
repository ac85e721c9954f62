/*
 * Gathers helpers for the application-data path, random numbers, and interpolation. The random
 * functions share one engine that lasts as long as the process, so seeding it affects every later
 * draw; the interpolations share ClampFactor, which holds their factor between 0 and 1.
 */
#include "Util/MiscUtils.h"

#include "Platform/PlatformFolders.h"
#include "Util/ProgramSettings.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <random>

namespace
{
// NaN passes through unchanged: both comparisons are false for it.
float ClampFactor(float t)
{
    if (t < 0.0f)
    {
        return 0.0f;
    }
    if (t > 1.0f)
    {
        return 1.0f;
    }
    return t;
}

// Made on first use, seeded from the system's random device; later calls return the same engine.
std::mt19937_64& RandomEngine()
{
    static std::random_device device;
    static std::mt19937_64 engine(device());
    return engine;
}

constexpr double kPi = 3.141592653589793;
} // namespace

// Bound once; ProgramSettings::Set changes the value, never the object.
const std::string& MiscUtils::programFolder = ProgramSettings::Get().programFolder;

std::string MiscUtils::GetLocalAppDataPath()
{
    std::string path;
    if (!Platform::GetLocalAppDataFolder(path))
    {
        std::cerr << "MiscUtils(): Cannot find local AppData folder." << std::endl;
        // Callers get this text on failure, not an empty string.
        return "null";
    }
    return path;
}

std::uint64_t MiscUtils::GenerateRandomNumber()
{
    static std::uniform_int_distribution<std::uint64_t> distribution(
        0, std::numeric_limits<std::uint64_t>::max());
    return distribution(RandomEngine());
}

void MiscUtils::SeedRandomNumbers(std::uint64_t seed)
{
    // If nothing was drawn yet, the engine is first made with its random seed, which this then
    // replaces.
    RandomEngine().seed(seed);
}

float MiscUtils::Lerp(float a, float b, float t)
{
    return a + (b - a) * ClampFactor(t);
}

Vector2<float> MiscUtils::Lerp(const Vector2<float>& a, const Vector2<float>& b,
                               const Vector2<float>& t)
{
    // Each axis has its own factor, clamped separately.
    const Vector2<float> clampedTime(ClampFactor(t.x), ClampFactor(t.y));
    return a + (b - a) * clampedTime;
}

double MiscUtils::EaseInOutLerp(float a, float b, float t)
{
    const float clamped = ClampFactor(t);
    // Over t from 0 to 1 the angle runs from 270 to 450 degrees, so the sine climbs from -1 to 1,
    // slowly at both ends. At t = 0.25 it is about -0.707, giving a weight of about 0.146 where
    // Lerp would use 0.25.
    const float s = static_cast<float>(std::sin(clamped * kPi + DegreesToRadians(270.0f)));
    const float weight = (s + 1.0f) * 0.5f;
    return static_cast<double>(a + (b - a) * weight);
}

double MiscUtils::DegreesToRadians(float degrees)
{
    return static_cast<double>(degrees) * (kPi / 180.0);
}
