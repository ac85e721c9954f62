#pragma once

namespace Platform
{
// Gives a program without a console of its own one, bound to standard output
// and input. Standard error is left where it was; where it leads nowhere, what
// is written to it is kept (a bounded amount) for UseParentConsole. Streams
// that the program was started with, redirected to a file or a pipe, stay.
void OpenConsole();

// Sends standard output and standard error, with whatever the error stream
// kept, to where the program was started: the console of the program that
// started it. For what must be read there and then: the usage, a bad option,
// a start that failed.
void UseParentConsole();
} // namespace Platform
