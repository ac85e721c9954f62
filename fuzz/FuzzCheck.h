#pragma once

// An invariant of the code under fuzzing: a violation is a finding, so it
// names itself on the error stream and aborts, which the fuzzer records.
void FuzzCheck(bool holds, const char* invariant);
