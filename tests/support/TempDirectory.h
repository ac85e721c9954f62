#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A fresh folder below the system's temporary folder, removed with everything
// in it when the object goes.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return path; }

private:
    std::string path;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name;
    bool hadValue;
    std::string previous;
};

// The paths of what a folder holds, in order of name; empty when there is
// no such folder.
std::vector<std::string> FilesIn(const std::string& folder);

// Whole content of a file, or an empty string when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// At most the first `limit` bytes of a file, or an empty string when it
// cannot be read: for what a program that may write without end has written.
std::string ReadFileStart(const std::string& path, std::size_t limit);
