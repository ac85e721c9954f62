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
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # --- end of the Windows zip ---------------------------------------------
else()
  include(DebianPackages)
endif()

include(CPack)
