/*
 * Passes each record-file call to its replacement when one is set, otherwise to the system's. Each
 * member is tested on its own, so replacing write alone still creates and closes files through the
 * system, and the replacement then receives the system's handles.
 */
#include "Platform/PlatformRecordFile.h"

#include <utility>

namespace
{
// Built on first use with every member empty, so calls made before any replacement go to the
// system.
Platform::RecordFileCalls& ReplacedRecordFileCalls()
{
    static Platform::RecordFileCalls calls;
    return calls;
}
} // namespace

void Platform::SetRecordFileCalls(RecordFileCalls calls)
{
    ReplacedRecordFileCalls() = std::move(calls);
}

Platform::RecordFileHandle Platform::RecordFileCreate(const std::string& pathUtf8, bool& exists,
                                                      std::string& problem)
{
    const RecordFileCalls& calls = ReplacedRecordFileCalls();
    return calls.create ? calls.create(pathUtf8, exists, problem)
                        : SystemRecordFileCreate(pathUtf8, exists, problem);
}

bool Platform::RecordFileWrite(RecordFileHandle file, const void* data, std::size_t size,
                               std::string& problem)
{
    const RecordFileCalls& calls = ReplacedRecordFileCalls();
    return calls.write ? calls.write(file, data, size, problem)
                       : SystemRecordFileWrite(file, data, size, problem);
}

void Platform::RecordFileClose(RecordFileHandle file)
{
    const RecordFileCalls& calls = ReplacedRecordFileCalls();
    if (calls.close)
    {
        calls.close(file);
        return;
    }
    SystemRecordFileClose(file);
}
