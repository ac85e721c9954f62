/*
 * Looks only at text, PATH and the disk, starting no program; an empty result means "not found"
 * from the lookup but "nothing missing" from the wine check.
 */
#include "WineTools.h"

#include "TextSearch.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

// Every "\r\n" also counts as one "\n", so "a\r\nb\n" gives 2 - 1 = 1.
int BareLineFeeds(const std::string& text)
{
    return CountOf(text, "\n") - CountOf(text, "\r\n");
}

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        // An empty entry, as in "/bin::/usr/bin", would leave a path relative to the working
        // directory; the error overload keeps an unreadable folder from throwing.
        if (!folder.empty() && std::filesystem::is_regular_file(candidate, error))
        {
            return candidate.string();
        }
    }
    return std::string();
}

std::string MissingForWine(const std::string& serverPath)
{
    if (FindOnPath("wine").empty() || FindOnPath("wineserver").empty())
    {
        return "wine is not installed (scripts/install-deps.sh)";
    }
    std::error_code error;
    // Reached only with both tools found, so a single reason is reported.
    if (!std::filesystem::is_regular_file(serverPath, error))
    {
        return serverPath + " is missing: cmake --preset windows && cmake --build --preset windows";
    }
    return std::string();
}
