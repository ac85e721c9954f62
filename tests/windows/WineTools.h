#pragma once

#include <string>

// The first file of that name in a folder of PATH, or an empty string.
std::string FindOnPath(const std::string& name);

// Line feeds that text mode did not turn into a carriage return and a line
// feed.
int BareLineFeeds(const std::string& text);

// What this machine lacks to run Server.exe under wine, as one line for the
// person reading the test's output; empty when nothing is missing.
std::string MissingForWine(const std::string& serverPath);
