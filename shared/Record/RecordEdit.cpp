/*
 * Replaces or adds one section in a record by reading the old sections, then writing the whole
 * record anew over the same region.
 */
#include "Record/RecordEdit.h"

#include "Record/RecordReader.h"
#include "Record/RecordWriter.h"
#include "Record/SectionWriter.h"

#include <vector>

namespace
{
struct KeptSection
{
    std::uint8_t kind;
    std::vector<unsigned char> payload;
};
} // namespace

bool RecordEdit::Put(unsigned char* region, std::size_t capacity, std::uint8_t kind,
                     const SectionWriter& payload)
{
    // Copied out first: the writer overwrites the region they point into.
    std::vector<KeptSection> kept;
    std::vector<RecordReader::Section> sections;
    // When the region holds no readable record, kept stays empty and the new section becomes the
    // only one.
    if (RecordReader::Read(region, capacity, sections) == RecordReader::Result::Read)
    {
        for (const RecordReader::Section& section : sections)
        {
            if (section.kind != kind)
            {
                kept.push_back(
                    {section.kind, std::vector<unsigned char>(section.payload,
                                                              section.payload + section.length)});
            }
        }
    }
    RecordWriter record(region, capacity);
    // Written before the kept sections so that it gets first claim on the capacity.
    if (!record.AddSection(kind, payload))
    {
        return false;
    }
    for (const KeptSection& section : kept)
    {
        SectionWriter copy;
        for (const unsigned char byte : section.payload)
        {
            copy.PutU8(byte);
        }
        // The result is not checked: a section that is refused is left out, and the ones after it
        // are still tried.
        record.AddSection(section.kind, copy);
    }
    return true;
}
