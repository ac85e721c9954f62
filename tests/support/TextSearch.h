#pragma once

#include <string>

// How many times piece stands in text, without overlaps.
int CountOf(const std::string& text, const std::string& piece);

// The value of one series ("name" or "name{labels}") in a metrics
// exposition text; -1 when it is not there.
double SampleOf(const std::string& text, const std::string& series);
