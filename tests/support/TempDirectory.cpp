/*
 * Gives tests a temporary folder and a temporary environment variable, each undone by its
 * destructor, along with small helpers that read files and list folders. Failures do not throw
 * filesystem errors: they show as an empty path, string or list.
 */
#include "TempDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

TempDirectory::TempDirectory()
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
    {
        return;
    }
    std::string pattern = (base / "zentrofa-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
    // in a null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
    {
        path = buffer.data();
    }
}

TempDirectory::~TempDirectory()
{
    if (!path.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name(std::move(name)), hadValue(false)
{
    // The parameter of the same name has been moved from by now, so the member must be named
    // through this.
    if (const char* current = std::getenv(this->name.c_str()))
    {
        hadValue = true;
        // Copied, because the setenv below may invalidate the pointer getenv gave. hadValue tells
        // a variable that was set but empty, which is set back, from one that was missing, which
        // is unset.
        previous = current;
    }
    setenv(this->name.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (hadValue)
    {
        setenv(name.c_str(), previous.c_str(), 1);
    }
    else
    {
        unsetenv(name.c_str());
    }
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string ReadFileStart(const std::string& path, std::size_t limit)
{
    std::ifstream file(path, std::ios::binary);
    std::string start(limit, '\0');
    file.read(&start[0], static_cast<std::streamsize>(limit));
    // Cuts the string to what was read: a 10-byte file with a limit of 100 gives 10 characters,
    // and a file that did not open gives none.
    start.resize(static_cast<std::size_t>(file.gcount()));
    return start;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code error;
    // The error_code forms do not throw; an error part-way ends the loop, and the paths found so
    // far are returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
    {
        paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}
