#pragma once

// The Windows programs the wine tests run, and where their captures go:
// written into one generated source, like the Linux programs' paths.
namespace WinePaths
{
const char* Server();
const char* ArenaClient();
const char* Screenshots();
} // namespace WinePaths
