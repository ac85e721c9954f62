#include "MiscUtils.h"

// This program's folder below the local application-data folder.
#ifdef _WIN32
const std::string MiscUtils::programFolder = "\\VornWorks\\Zentrofa\\Server\\";
#else
const std::string MiscUtils::programFolder = "/VornWorks/Zentrofa/Server/";
#endif
