# Installing Quarrow the way a Linux game is installed, and packing it as a
# Debian package with CPack. Included from the top CMakeLists.txt right after
# project(): the generated header must exist before the first target is
# made, while the install rules, which name the targets and
# the font the build found, are deferred to the end of the top directory.
#
#   cmake --install build [--prefix P]     (DESTDIR works as usual)
#   bash scripts/package.sh                (the .deb, through cpack -G DEB)
#
# Installed: bin/quarrow, bin/quarrow-world; share/quarrow/SCRIPTBL.TTF and
# the help's DejaVuSans-Bold.ttf (copies of the fonts with their licences,
# or in the Debian package links to the font packages' files); the menu entry and its icons; manual pages in
# section 6; the README (with its picture) and the licence.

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
# The folder is on quarrow_world's include path (CMakeLists.txt).
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildInfo.h.in ${QUARROW_GENERATED_DIR}/buildInfo.h @ONLY)

set(CPACK_PACKAGE_CONTACT "The Quarrow developers <quarrow@example.org>")
set(QUARROW_DEBIAN_VERSION ${PROJECT_VERSION}-1)

# The package is reproducible: built twice from the same commit, in two
# folders, it comes out byte for byte the same. Its one date is the commit's
# (SOURCE_DATE_EPOCH, taken from git unless the caller sets it; a source tree
# without git falls back to the time of this file): the changelog's date and,
# through CPack, every time stamp in the archive. CPack runs later in a
# process of its own, so the date reaches it through CPACK_PROJECT_CONFIG_FILE.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUARROW_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE QUARROW_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status ERROR_QUIET)
  if(NOT git_status EQUAL 0 OR NOT QUARROW_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CMAKE_CURRENT_LIST_FILE} QUARROW_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT QUARROW_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${QUARROW_SOURCE_DATE_EPOCH}', not a number of seconds")
endif()
# The changelog wants an RFC 5322 date with English names, whatever the locale.
set(ENV{SOURCE_DATE_EPOCH} ${QUARROW_SOURCE_DATE_EPOCH})
string(TIMESTAMP day_number "%w" UTC)
string(TIMESTAMP month_number "%m" UTC)
string(TIMESTAMP day_month_year_time "%d @M@ %Y %H:%M:%S" UTC)
set(day_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET day_names ${day_number} day_name)
math(EXPR month_index "${month_number} - 1")
list(GET month_names ${month_index} month_name)
string(REPLACE "@M@" ${month_name} day_month_year_time ${day_month_year_time})
set(QUARROW_CHANGELOG_DATE "${day_name}, ${day_month_year_time} +0000")
file(WRITE ${CMAKE_BINARY_DIR}/CPackDate.cmake "set(ENV{SOURCE_DATE_EPOCH} ${QUARROW_SOURCE_DATE_EPOCH})\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDate.cmake)

# quarrow_debian_build_flags(TARGET): with QUARROW_DEBIAN_PACKAGE, the
# hardening flags Debian builds its packages with, as usage requirements of
# TARGET. None of dpkg's optimisation or debugging flags: the build type's
# own stay (the world does not depend on them: quarrow_fp keeps fused
# multiply-adds and fast math out). In place of dpkg's file prefix map,
# which names the folder dpkg-buildflags ran in, the source and build
# folders are mapped to "." so that no path of the machine that built the
# package ends up in its files.
function(quarrow_debian_build_flags target)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND dpkg-buildflags --get ${kind} OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: install dpkg-dev (scripts/setup.sh does)")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-O.*|-g|-ffile-prefix-map=.*)$")
    if(kind STREQUAL LDFLAGS)
      target_link_options(${target} INTERFACE ${flags})
    else()
      target_compile_options(${target} INTERFACE ${flags})
    endif()
  endforeach()
  target_compile_options(${target} INTERFACE -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endfunction()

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
