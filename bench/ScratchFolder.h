#pragma once

#include <string>

// A fresh folder below the system's temporary folder, removed with everything
// in it when the object goes: a relay's console, log and data of one step.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return path; }

private:
    std::string path;
};
