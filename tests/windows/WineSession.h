#pragma once

#include <map>
#include <string>

// What every wine test of one run shares: one temporary wine prefix, made on
// first use (which costs far more than the tests themselves), and one private
// X server for the windows of the Windows programs. Both go at the end of the
// run, the prefix only once wine's server has let go of it.
namespace WineSession
{
// Empty when the tool is not installed.
const std::string& Wine();
const std::string& Wineserver();
// The folder holding the prefix and the tests' own files.
const std::string& Folder();
// WINEPREFIX and the rest, for every wine program of the run. The account's
// name is outside ASCII, so the known-folder lookup's conversion shows.
std::map<std::string, std::string> Environment();
const std::string& Account();
// The Linux path of a file below the wine user's local application data,
// from a Windows-style tail such as "VornWorks/Zentrofa/Client".
std::string LocalAppData(const std::string& tail);
// The private X server's name (":17"), empty when it did not start.
const std::string& Display();
} // namespace WineSession
