# The Debian packages, as Debian installs games and services: the game
# (zentrofa) and the relay (zentrofa-server) apart, so that a host that only
# runs matches installs no SFML, X11 or fonts; commands in /usr/games under
# names that clash with nothing; manual pages, a systemd unit, an icon and
# AppStream metadata. scripts/test.sh checks them with lintian.
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_generated ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_generated})

# Manual pages and changelogs go compressed as Debian wants them: gzip -9,
# without a name or time stamp, so that the same sources give the same bytes.
function(zentrofa_gzip source target)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${target}
    RESULT_VARIABLE _failed)
  if(_failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
zentrofa_gzip(${_packaging}/man/zentrofa.6 ${_generated}/zentrofa.6.gz)
zentrofa_gzip(${_packaging}/man/zentrofa-server.6 ${_generated}/zentrofa-server.6.gz)
zentrofa_gzip(${_packaging}/debian/changelog ${_generated}/changelog.gz)

# The programs keep their names in the build tree (the play command, the
# tests, the Windows exes); installed, they take the package's names.
function(zentrofa_install_game target command component)
  install(TARGETS ${target} RUNTIME DESTINATION games COMPONENT ${component})
  set(_installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games")
  # As dh_strip leaves a program: without the compiler's notes either.
  install(CODE "file(RENAME \"${_installed}/${target}\" \"${_installed}/${command}\")
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
      \"${_installed}/${command}\" COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT ${component})
  install(FILES ${_generated}/${command}.6.gz DESTINATION share/man/man6 COMPONENT ${component})
  install(FILES ${_packaging}/debian/copyright ${_generated}/changelog.gz
    DESTINATION share/doc/${component} COMPONENT ${component})
endfunction()

zentrofa_install_game(ArenaClient zentrofa zentrofa)
install(FILES ${_packaging}/zentrofa.desktop DESTINATION share/applications COMPONENT zentrofa)
install(FILES ${_packaging}/invalid.vornworks.zentrofa.metainfo.xml
  DESTINATION share/metainfo COMPONENT zentrofa)
install(FILES ${_packaging}/icons/zentrofa.svg
  DESTINATION share/icons/hicolor/scalable/apps COMPONENT zentrofa)
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${_packaging}/icons/hicolor/${_size}x${_size}/apps/zentrofa.png
    DESTINATION share/icons/hicolor/${_size}x${_size}/apps COMPONENT zentrofa)
endforeach()

zentrofa_install_game(Server zentrofa-server zentrofa-server)
# Debian's systemd (bookworm) looks for packaged units in /lib.
install(FILES ${_packaging}/systemd/zentrofa-server@.service
  DESTINATION /lib/systemd/system COMPONENT zentrofa-server)
install(FILES ${_packaging}/systemd/zentrofa-server.default
  DESTINATION /etc/default RENAME zentrofa-server COMPONENT zentrofa-server)

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL zentrofa zentrofa-server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies as dpkg-shlibdeps finds them, with their versions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each package's synopsis is the first line of its own description, not the
# summary of both (which CPack would put first).
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
set(CPACK_DEBIAN_ZENTROFA_PACKAGE_NAME zentrofa)
set(CPACK_DEBIAN_ZENTROFA_DESCRIPTION "networked top-down arena game
Zentrofa is a small multiplayer arena seen from above. Each player is a
circle: yours is blue and stays in the middle of your window, the others are
red, with their names above them. Walk around, fire at the others, and see
them move as they play on their own machines.
.
Players meet through a relay server, packaged as zentrofa-server.")
# The connection menu's font is read from its Debian path at run time.
set(CPACK_DEBIAN_ZENTROFA_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_ZENTROFA_PACKAGE_SUGGESTS "zentrofa-server")

set(CPACK_DEBIAN_ZENTROFA-SERVER_PACKAGE_NAME zentrofa-server)
set(CPACK_DEBIAN_ZENTROFA-SERVER_DESCRIPTION "relay server of the Zentrofa arena game
The server that the players of Zentrofa meet through: it relays every
greeting and position report over UDP to every player of its match.
.
It comes with a systemd template unit that runs one match per instance, the
instance being the UDP port (zentrofa-server@15000), and needs no graphics.")
set(CPACK_DEBIAN_ZENTROFA-SERVER_PACKAGE_CONTROL_EXTRA
  ${_packaging}/debian/conffiles ${_packaging}/debian/postinst
  ${_packaging}/debian/prerm ${_packaging}/debian/postrm)
