# Release packages, made with cpack from a release build (see the README): two
# Debian packages on Linux (cmake/DebianPackages.cmake), a zip of Server.exe for Windows
# (the client is not linked there: no Windows SFML to link against).
# Installing needs only the programs, not everything the build makes.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME "zentrofa")
set(CPACK_PACKAGE_VENDOR "VornWorks")
set(CPACK_PACKAGE_CONTACT "VornWorks <zentrofa@vornworks.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zentrofa, a networked top-down arena game, and its relay server")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS Server RUNTIME DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(DebianPackages)
endif()

include(CPack)
