# SFML for the Windows build: static libraries cross-built from Debian's source
# packages by scripts/windows-deps.sh, which keeps them outside the clone and
# points "current" at the latest build. The prefix records the toolchain file
# it was built with, so that a changed toolchain is not linked against stale
# libraries.
set(_zentrofa_deps_root "$ENV{ZENTROFA_WINDOWS_DEPS_CACHE}")
if(NOT _zentrofa_deps_root)
  set(_zentrofa_deps_root "$ENV{HOME}/.cache/zentrofa-windows-deps")
endif()
set(ZENTROFA_WINDOWS_DEPS "${_zentrofa_deps_root}/current"
  CACHE PATH "SFML and FreeType built for Windows (bash scripts/windows-deps.sh)")

file(SHA256 "${CMAKE_TOOLCHAIN_FILE}" _zentrofa_toolchain_hash)
set(_zentrofa_built_with "")
if(EXISTS "${ZENTROFA_WINDOWS_DEPS}/toolchain.sha256")
  file(STRINGS "${ZENTROFA_WINDOWS_DEPS}/toolchain.sha256" _zentrofa_built_with LIMIT_COUNT 1)
endif()
if(NOT EXISTS "${ZENTROFA_WINDOWS_DEPS}/.complete" OR NOT _zentrofa_built_with STREQUAL _zentrofa_toolchain_hash)
  message(FATAL_ERROR "No SFML for Windows built with this toolchain in ${ZENTROFA_WINDOWS_DEPS}: run bash scripts/windows-deps.sh")
endif()
# A new build moves "current": configure again when it does.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZENTROFA_WINDOWS_DEPS}/.complete")
file(REAL_PATH "${ZENTROFA_WINDOWS_DEPS}" _zentrofa_deps)

# The toolchain file searches packages below its find roots only.
list(APPEND CMAKE_FIND_ROOT_PATH "${_zentrofa_deps}")
set(SFML_STATIC_LIBRARIES ON)
set(SFML_DIR "${_zentrofa_deps}/lib/cmake/SFML")
find_package(SFML 2.5 COMPONENTS graphics window system REQUIRED)
# SFML's package names Windows' OpenGL library as on Windows' case-blind file
# system; MinGW ships it as libopengl32.a.
set_property(TARGET OpenGL PROPERTY INTERFACE_LINK_LIBRARIES opengl32)
