# Started programs stopped by their pid, temporary folders, captured output,
# loopback UDP sockets, an HTTP GET on loopback, a lossy link and a private
# Xvfb: what the tests and the benchmarks both use, so free of GoogleTest.
# Linux only, like the programs they start.
add_library(zentrofa_test_tools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CapturedOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpGet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LossyProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TempDirectory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UdpTestSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XvfbDisplay.cpp)
target_include_directories(zentrofa_test_tools PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zentrofa_test_tools PUBLIC zentrofa_shared Threads::Threads)
zentrofa_set_warnings(zentrofa_test_tools)

# The programs' paths, in the one object file that has to be compiled again in
# another clone.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/ProgramPaths.cpp CONTENT
"#include \"ProgramPaths.h\"

const char* ProgramPaths::Server() { return \"$<TARGET_FILE:Server>\"; }
const char* ProgramPaths::ArenaClient() { return \"$<TARGET_FILE:ArenaClient>\"; }
")
add_library(zentrofa_program_paths STATIC ${CMAKE_BINARY_DIR}/generated/ProgramPaths.cpp)
target_include_directories(zentrofa_program_paths PUBLIC ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(zentrofa_program_paths Server ArenaClient)
