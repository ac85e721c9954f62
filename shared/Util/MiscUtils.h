#pragma once

#include "Util/Vector2.h"

#include <cstdint>
#include <string>

// Small stateless helpers shared by both programs.
class MiscUtils
{
public:
    // The running program's folder below the application-data folder,
    // starting and ending with a separator: ProgramSettings::programFolder,
    // under the name the logs have always used for it.
    static const std::string& programFolder;

    static std::string GetLocalAppDataPath();
    // Not locked: one thread of a process draws at a time.
    static std::uint64_t GenerateRandomNumber();
    // Makes the numbers drawn from now on a fixed sequence, so that a run
    // driven from recorded input repeats exactly.
    static void SeedRandomNumbers(std::uint64_t seed);

    static float Lerp(float a, float b, float t);
    static Vector2<float> Lerp(const Vector2<float>& a, const Vector2<float>& b,
                               const Vector2<float>& t);
    static double EaseInOutLerp(float a, float b, float t);
    static double DegreesToRadians(float degrees);
};
