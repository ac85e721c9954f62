# Release packages, made with cpack from a release build (see the README): two
# Debian packages on Linux (cmake/DebianPackages.cmake), a zip of both programs
# for Windows.
# Installing needs only the programs, not everything the build makes.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME "zentrofa")
set(CPACK_PACKAGE_VENDOR "VornWorks")
set(CPACK_PACKAGE_CONTACT "VornWorks <zentrofa@vornworks.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zentrofa, a networked top-down arena game, and its relay server")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # --- The Windows zip ---------------------------------------------------
  # Both programs, the font the client falls back to where Windows has no
  # Arial, with its licence, and a short text for Windows players.
  install(TARGETS Server ArenaClient RUNTIME DESTINATION .)
  install(FILES "${ZENTROFA_FALLBACK_FONT}" DESTINATION . RENAME LiberationSans-Regular.ttf)
  install(FILES "${ZENTROFA_FALLBACK_FONT_LICENCE}" DESTINATION . RENAME LiberationSans-LICENCE.txt)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/README-Windows.txt" DESTINATION .)
  # Our licence and the notices of everything linked into the exes, with CR LF
  # line ends, as Notepad shows them: SFML and FreeType (built by
  # scripts/windows-deps.sh, which keeps their licences), and MinGW-w64's
  # runtime and winpthreads (Debian's record of their licences). GCC's own
  # runtime libraries are under its runtime library exception: no notice.
  function(zentrofa_windows_text source name)
    file(READ "${source}" _text)
    string(REPLACE "\r\n" "\n" _text "${_text}")
    string(REPLACE "\n" "\r\n" _text "${ARGN}${_text}")
    file(WRITE "${CMAKE_BINARY_DIR}/windows-texts/${name}" "${_text}")
    install(FILES "${CMAKE_BINARY_DIR}/windows-texts/${name}" DESTINATION .)
  endfunction()
  # The credit line names the years of the FreeType built in.
  file(STRINGS "${ZENTROFA_WINDOWS_DEPS}/include/freetype2/freetype/freetype.h" _freetype_years
    REGEX "Copyright \\(C\\) 1996-[0-9]+" LIMIT_COUNT 1)
  string(REGEX MATCH "1996-[0-9]+" _freetype_years "${_freetype_years}")
  zentrofa_windows_text("${PROJECT_SOURCE_DIR}/LICENSE" LICENSE.txt)
  zentrofa_windows_text("${ZENTROFA_WINDOWS_DEPS}/share/licences/SFML.md" SFML-LICENCE.txt)
  zentrofa_windows_text("${ZENTROFA_WINDOWS_DEPS}/share/licences/FreeType.txt" FreeType-LICENCE.txt
    "Portions of this software are copyright (c) ${_freetype_years} The FreeType Project (www.freetype.org). All rights reserved.\n\n")
  zentrofa_windows_text("/usr/share/doc/mingw-w64-common/copyright" MinGW-w64-LICENCE.txt
    "ArenaClient.exe and Server.exe hold MinGW-w64's C runtime start-up code and its winpthreads library; their licences follow.\n\n")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # --- end of the Windows zip ---------------------------------------------
else()
  include(DebianPackages)
endif()

include(CPack)
