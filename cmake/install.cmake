# Installing Quarrow the way a Linux game is installed, and packing it as a
# Debian package with CPack. Included from the top CMakeLists.txt right after
# project(): the generated header must be on the include path before the
# first target is made, while the install rules, which name the targets and
# the font the build found, are deferred to the end of the top directory.
#
#   cmake --install build [--prefix P]     (DESTDIR works as usual)
#   bash scripts/package.sh                (the .deb, through cpack -G DEB)
#
# Installed: bin/quarrow, bin/quarrow-world; share/quarrow/SCRIPTBL.TTF and
# the help's DejaVuSans-Bold.ttf (copies of the fonts with their licences,
# or in the Debian package links to the font packages' files); the menu entry and its icons; manual pages in
# section 6; the README (with its picture) and the licence.
if(CMAKE_VERSION VERSION_LESS 3.19)
  # cmake_language(DEFER) and CPACK_PRE_BUILD_SCRIPTS came with 3.19.
  message(FATAL_ERROR "Installing and packing Quarrow needs CMake 3.19 or later (this is ${CMAKE_VERSION})")
endif()

# Debian names the documentation folder after the package, in lower case.
set(CMAKE_INSTALL_DOCDIR share/doc/quarrow CACHE PATH "Documentation (share/doc/quarrow)")
include(GNUInstallDirs)

option(QUARROW_DEBIAN_PACKAGE
  "Install as the Debian package does: the font as a link to fonts-dancingscript's file, Debian's doc files" OFF)
set(QUARROW_FONT_LINK_TARGET /usr/share/fonts/opentype/dancingscript/DancingScript-Bold.otf CACHE STRING
  "With QUARROW_DEBIAN_PACKAGE: the file share/quarrow/SCRIPTBL.TTF links to (fonts-dancingscript's)")
set(QUARROW_HELP_FONT_LINK_TARGET /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE STRING
  "With QUARROW_DEBIAN_PACKAGE: the file share/quarrow/DejaVuSans-Bold.ttf links to (fonts-dejavu-core's)")

# The game finds its data folder from its own executable, so what it is told
# is only the way from the one folder to the other ("../share/quarrow"):
# an installation moved to another prefix keeps working.
set(QUARROW_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quarrow)
file(RELATIVE_PATH QUARROW_DATA_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/quarrow)
set(QUARROW_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildInfo.h.in ${QUARROW_GENERATED_DIR}/buildInfo.h @ONLY)
include_directories(${QUARROW_GENERATED_DIR})

set(CPACK_PACKAGE_CONTACT "The Quarrow developers <quarrow@example.org>")
set(QUARROW_DEBIAN_VERSION ${PROJECT_VERSION}-1)

# Manual pages and the Debian changelog are installed compressed, as Debian
# wants them; gzip -n keeps the file name and time out, so the bytes only
# change with the text.
set(QUARROW_COMPRESSED)
foreach(page quarrow.6 quarrow-world.6 changelog.Debian)
  if(page STREQUAL "changelog.Debian")
    set(source ${CMAKE_SOURCE_DIR}/data/debian/changelog.in)
  else()
    set(source ${CMAKE_SOURCE_DIR}/data/${page}.in)
  endif()
  configure_file(${source} ${QUARROW_GENERATED_DIR}/${page} @ONLY)
  add_custom_command(OUTPUT ${QUARROW_GENERATED_DIR}/${page}.gz
    COMMAND gzip -9nc ${QUARROW_GENERATED_DIR}/${page} > ${QUARROW_GENERATED_DIR}/${page}.gz
    DEPENDS ${QUARROW_GENERATED_DIR}/${page} VERBATIM)
  list(APPEND QUARROW_COMPRESSED ${QUARROW_GENERATED_DIR}/${page}.gz)
endforeach()
add_custom_target(quarrow_compressed_docs ALL DEPENDS ${QUARROW_COMPRESSED})

# Directories made by the install get 755 whatever the umask of the one who
# builds (lintian checks the package's permissions).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(quarrow_install_rules)
  if(TARGET quarrow-world)
    install(TARGETS quarrow-world RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  # Built without the game (-DQUARROW_GAME=OFF) there is only the inspector.
  if(NOT TARGET quarrow)
    return()
  endif()
  install(TARGETS quarrow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  if(QUARROW_DEBIAN_PACKAGE)
    # The package depends on fonts-dancingscript instead of carrying a copy:
    # the data folder holds a link to that package's file, relative as
    # Debian wants links within /usr.
    # The help's font, likewise, links to fonts-dejavu-core's file.
    file(RELATIVE_PATH link ${CMAKE_INSTALL_FULL_DATADIR}/quarrow ${QUARROW_FONT_LINK_TARGET})
    file(RELATIVE_PATH helpLink ${CMAKE_INSTALL_FULL_DATADIR}/quarrow ${QUARROW_HELP_FONT_LINK_TARGET})
    install(CODE "
      set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUARROW_DATA_DIR}\")
      file(MAKE_DIRECTORY \"\${dir}\")
      file(CREATE_LINK \"${link}\" \"\${dir}/SCRIPTBL.TTF\" SYMBOLIC)
      message(STATUS \"Installing: \${dir}/SCRIPTBL.TTF -> ${link}\")
      file(CREATE_LINK \"${helpLink}\" \"\${dir}/DejaVuSans-Bold.ttf\" SYMBOLIC)
      message(STATUS \"Installing: \${dir}/DejaVuSans-Bold.ttf -> ${helpLink}\")")
  else()
    # A copy of the font the build found, under the name the game opens,
    # with that font's own licence next to it.
    if(QUARROW_FONT_SOURCE MATCHES "DancingScript")
      set(licence ${CMAKE_SOURCE_DIR}/data/fonts/DancingScript-OFL.txt)
    else()
      set(licence ${CMAKE_SOURCE_DIR}/data/fonts/DejaVu-LICENSE.txt)
    endif()
    install(FILES ${QUARROW_FONT_SOURCE} DESTINATION ${QUARROW_DATA_DIR} RENAME SCRIPTBL.TTF)
    install(FILES ${licence} DESTINATION ${QUARROW_DATA_DIR} RENAME SCRIPTBL.TTF-LICENSE.txt)
    # And the help's font beside it.
    install(FILES ${QUARROW_HELP_FONT_SOURCE} DESTINATION ${QUARROW_DATA_DIR})
    install(FILES ${CMAKE_SOURCE_DIR}/data/fonts/DejaVu-LICENSE.txt DESTINATION ${QUARROW_DATA_DIR}
      RENAME DejaVuSans-Bold.ttf-LICENSE.txt)
  endif()

  install(FILES ${CMAKE_SOURCE_DIR}/data/quarrow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 48x48 256x256)
    install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${size}/quarrow.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
  endforeach()
  install(FILES ${QUARROW_GENERATED_DIR}/quarrow.6.gz ${QUARROW_GENERATED_DIR}/quarrow-world.6.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/screenshot.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  if(QUARROW_DEBIAN_PACKAGE)
    # Debian keeps the licence in the copyright file, beside the changelog.
    install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${QUARROW_GENERATED_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()

  # The Debian package (scripts/package.sh runs cpack -G DEB).
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quarrow)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "walk and reshape an endless land of coloured quads")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quarrow is a small single-player 3-D exploration game. You look down at a
tilted, endless land of coloured quads that is generated as you walk: flat
bands, diagonal waves and rare raised plateaus. Blob-shaped objects stand on
the land; some of them are goals, and reaching one raises the level and widens
the world. You can raise, lower and smooth the land and move and turn the
objects. The game needs an OpenGL display; Escape quits.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The libraries come from dpkg-shlibdeps, except that the SDL 1.2 rule it
  # finds is widened first (cmake/debianShlibs.cmake; libpng's comes from
  # there too); the fonts are dependencies of their own.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dancingscript, fonts-dejavu-core")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debianShlibs.cmake)
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quarrow_install_rules)
