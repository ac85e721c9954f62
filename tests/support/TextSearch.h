#pragma once

#include <string>

// How many times piece stands in text, without overlaps.
int CountOf(const std::string& text, const std::string& piece);
