# Release packages, made with cpack from a release build (see the README): a
# Debian package of both programs on Linux, a zip of both for Windows.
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
  include(GNUInstallDirs)
  install(TARGETS Server ArenaClient RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zentrofa.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  # The connection menu's font is read from its Debian path at run time.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsfml-graphics2.5, libsfml-window2.5, libsfml-system2.5, libx11-6, libstdc++6, libc6, fonts-liberation2")
endif()

include(CPack)
