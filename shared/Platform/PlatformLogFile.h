#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A log file held open between writes, for writers that hand it text in
// batches: appends go to the file's end, whoever else writes to it.
namespace Platform
{
using LogFileHandle = void*; // null: no file

// Opens the file at the UTF-8 path for appending, creating it when missing
// (not its folder); other openers may read, write and delete it meanwhile.
// Null on failure.
LogFileHandle LogFileOpen(const std::string& pathUtf8);
// Appends all the bytes, each line feed stored as the system's text files
// store it; false when not all of them were written.
bool LogFileAppend(LogFileHandle file, const char* data, std::size_t size);
// Whether the path still names the open file: false once the file or its
// folder was deleted, or another file took its name.
bool LogFileIsAt(LogFileHandle file, const std::string& pathUtf8);
// The open file's size in bytes; 0 when it cannot be read.
std::uint64_t LogFileSize(LogFileHandle file);
void LogFileClose(LogFileHandle file);
} // namespace Platform
