#pragma once

#include <vector>

namespace Platform
{
// Reads the file of the font every text of the client is drawn with. On
// Windows: Arial from the system's Fonts folder, else Liberation Sans (metric-
// compatible with Arial) shipped beside the program; elsewhere the font chosen
// at build time. False when none could be read.
bool ReadClientFont(std::vector<unsigned char>& bytes);
} // namespace Platform
