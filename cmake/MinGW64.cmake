# Cross-compiles for 64-bit Windows with Debian's MinGW-w64. The -posix
# variant of the compiler is the one whose runtime has std::thread and
# std::mutex. Only the compiler's own Windows headers and libraries are
# searched: nothing of the build machine's /usr may leak into the build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZENTROFA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${ZENTROFA_MINGW_PREFIX}-g++-posix)
set(CMAKE_C_COMPILER ${ZENTROFA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${ZENTROFA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZENTROFA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no MinGW runtime DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
