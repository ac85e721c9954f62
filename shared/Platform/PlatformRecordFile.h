#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The files a Server records its matches into: made new, written to in whole
// chunks, closed. The calls can be replaced at run time, so that a test runs
// the recorder against a disk that fills up.
namespace Platform
{
using RecordFileHandle = void*; // null: no file

// Creates the file at the UTF-8 path for writing; null when it cannot. A
// name that is taken is never overwritten: exists is then set.
RecordFileHandle RecordFileCreate(const std::string& pathUtf8, bool& exists, std::string& problem);
// Writes all the bytes; false, with the system's reason, when not all of
// them were written (the disk is full, for example).
bool RecordFileWrite(RecordFileHandle file, const void* data, std::size_t size,
                     std::string& problem);
void RecordFileClose(RecordFileHandle file);

struct RecordFileCalls
{
    std::function<RecordFileHandle(const std::string&, bool&, std::string&)> create;
    std::function<bool(RecordFileHandle, const void*, std::size_t, std::string&)> write;
    std::function<void(RecordFileHandle)> close;
};

// An empty member keeps the system's call. Not thread-safe: set before the
// recorder starts.
void SetRecordFileCalls(RecordFileCalls calls);

// The system's own calls, whatever is set; each system has them.
RecordFileHandle SystemRecordFileCreate(const std::string& pathUtf8, bool& exists,
                                        std::string& problem);
bool SystemRecordFileWrite(RecordFileHandle file, const void* data, std::size_t size,
                           std::string& problem);
void SystemRecordFileClose(RecordFileHandle file);
} // namespace Platform
