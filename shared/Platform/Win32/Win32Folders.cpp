#include "Platform/PlatformFolders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

bool Platform::GetLocalAppDataFolder(std::string& utf8Path)
{
    PWSTR widePath = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &widePath)))
    {
        CoTaskMemFree(widePath);
        return false;
    }
    // The length counts the terminator, as the source length -1 asks.
    const int size = WideCharToMultiByte(CP_UTF8, 0, widePath, -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    const bool converted = size > 0 && WideCharToMultiByte(CP_UTF8, 0, widePath, -1, buffer.data(),
                                                           size, nullptr, nullptr) == size;
    CoTaskMemFree(widePath);
    if (!converted)
    {
        return false;
    }
    utf8Path = buffer.data();
    return true;
}
