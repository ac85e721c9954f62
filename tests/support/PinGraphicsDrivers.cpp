/*
 * Walks the loaded shared objects for paths containing "_dri.so", then reopens each match once the
 * walk is over.
 */
#include "PinGraphicsDrivers.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

void DesktopTools::PinGraphicsDrivers()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found)
        {
            // A null name becomes empty and so never matches.
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos)
            {
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            }
            // Zero continues the walk; any other value would end it here.
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
    {
        // Only a new reference with the never-unload flag; it loads nothing.
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
