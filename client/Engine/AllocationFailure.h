#pragma once

// Every failed game allocation is reported with the same line, on the error
// stream and flushed, so that it is not lost if the program then stops.
void ReportFailedAllocation(const char* className);
