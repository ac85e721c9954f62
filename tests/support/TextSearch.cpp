/*
 * Plain scans over a text already in memory, for checks on logs and metrics; neither keeps state.
 */
#include "TextSearch.h"

#include <cstdlib>
#include <sstream>

int CountOf(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
    {
        ++count;
    }
    return count;
}

double SampleOf(const std::string& text, const std::string& series)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        // The space must follow the key at once, so "a" passes over "ab 1" and "a{x} 2".
        if (line.size() > series.size() && line.compare(0, series.size(), series) == 0 &&
            line[series.size()] == ' ')
        {
            return std::strtod(line.c_str() + series.size() + 1, nullptr);
        }
    }
    return -1.0;
}
