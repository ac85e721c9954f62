# Debian ships SFML for Linux only, so the Windows build compiles the client
# without linking it. Its headers are portable; they are handed to the
# compiler through a folder that holds nothing else, so that no Linux header
# beside them in /usr/include can be picked up by mistake.
set(ZENTROFA_SFML_HEADERS "/usr/include/SFML" CACHE PATH "SFML's header folder (the one holding Config.hpp)")
if(NOT EXISTS "${ZENTROFA_SFML_HEADERS}/Config.hpp")
  message(FATAL_ERROR "SFML's headers are not in ${ZENTROFA_SFML_HEADERS} (install libsfml-dev)")
endif()

set(_zentrofa_sfml_root "${CMAKE_BINARY_DIR}/sfml-headers")
file(MAKE_DIRECTORY "${_zentrofa_sfml_root}")
file(CREATE_LINK "${ZENTROFA_SFML_HEADERS}" "${_zentrofa_sfml_root}/SFML" SYMBOLIC)

foreach(_zentrofa_component system window graphics)
  add_library(sfml-${_zentrofa_component} INTERFACE IMPORTED)
  set_target_properties(sfml-${_zentrofa_component} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_zentrofa_sfml_root}")
endforeach()
