// Skips the whole program, with the reason, where the Windows build cannot
// run: a plain ctest in a build without the cross build must pass. The
// test command's Windows stage sets ZENTROFA_REQUIRE_WINE, so that a run
// meant to try the Windows build fails rather than passes without having
// tried it.
#include "WinePaths.h"
#include "WineTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace
{
// CTest's SKIP_RETURN_CODE for this program (tests/windows/CMakeLists.txt).
constexpr int kSkipped = 77;
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::string missing = MissingForWine(WinePaths::Server());
    std::error_code error;
    if (missing.empty() && !std::filesystem::is_regular_file(WinePaths::ArenaClient(), error))
    {
        missing = std::string(WinePaths::ArenaClient()) +
                  " is missing: bash scripts/windows-deps.sh && cmake --build --preset windows";
    }
    const char* required = std::getenv("ZENTROFA_REQUIRE_WINE");
    const bool isRequired = required != nullptr && std::string(required) == "1";
    if (!missing.empty() && !isRequired && !::testing::GTEST_FLAG(list_tests))
    {
        std::cout << "windows_tests skipped: " << missing << std::endl;
        return kSkipped;
    }
    return RUN_ALL_TESTS();
}
