#pragma once

#include <cstddef>
#include <cstdint>

class SectionWriter;

// Puts one section into the record a region holds, keeping every section of
// another kind there: a packet may carry sections written by different
// parts of a program (a Welcome's token and arena), each unaware of the rest.
class RecordEdit
{
public:
    // The section goes first, any of its kind already there is dropped, and
    // the others follow in their order; a record that does not hold together
    // is replaced. False when the new section does not fit; the others that
    // no longer fit after it are dropped.
    static bool Put(unsigned char* region, std::size_t capacity, std::uint8_t kind,
                    const SectionWriter& payload);
};
