#pragma once

// Where the build put the programs that tests and benchmarks start. The paths
// are written into one generated source: as compiler definitions they would
// differ in every clone and keep the compiler cache from serving any file that
// sees them.
namespace ProgramPaths
{
const char* Server();
const char* ArenaClient();
} // namespace ProgramPaths
