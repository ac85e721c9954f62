/*
 * Creates a randomly named folder and deletes it with the object; path is set only once creation
 * succeeded, so the destructor removes nothing it did not make.
 */
#include "ScratchFolder.h"

#include <filesystem>
#include <random>
#include <system_error>

ScratchFolder::ScratchFolder()
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
    {
        return;
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A name already taken (another run, another worker) just draws again.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::filesystem::path candidate =
            base / ("zentrofa-relay-load-" + std::to_string(random()));
        // Returns false both for a name that exists and for an error, so either leads to another
        // draw, and after 100 the path stays empty.
        if (std::filesystem::create_directory(candidate, error))
        {
            path = candidate.string();
            return;
        }
    }
}

ScratchFolder::~ScratchFolder()
{
    if (!path.empty())
    {
        // With an error code remove_all reports failures without a filesystem exception, which
        // must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}
