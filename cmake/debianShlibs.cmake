# Run by cpack before it packs (CPACK_PRE_BUILD_SCRIPTS): gives dpkg-shlibdeps
# a debian/shlibs.local, in the folder where CPack runs it, that widens the
# SDL 1.2 dependency.
#
# Built against the classic library, the rule for libSDL-1.2.so.0 is
# "libsdl1.2debian (>= 1.2.15+dfsg2)". The SDL 1.2 API over SDL 2
# (sdl12-compat) gives the same library, but on Debian 12 only through
# libsdl1.2-compat-shim, which provides "libsdl1.2debian (= 1.2.15-1)": lower
# than 1.2.15+dfsg2 (dpkg --compare-versions 1.2.15-1 lt 1.2.15+dfsg2), so
# it would not do. The shim is named as the alternative, from its first
# version in Debian, 1.2.60.
set(compat_alternative "libsdl1.2-compat-shim (>= 1.2.60)")

execute_process(COMMAND dpkg-query --control-path libsdl1.2debian shlibs
  OUTPUT_VARIABLE shlibs_file OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found ERROR_QUIET)
set(rule "")
if(found EQUAL 0 AND EXISTS "${shlibs_file}")
  file(STRINGS "${shlibs_file}" rule REGEX "^libSDL-1\\.2 0 ")
endif()
if(NOT rule)
  # No classic SDL 1.2 package to read the rule from (a build against the
  # compatibility layer's own development files): the rule of Debian 12's.
  set(rule "libSDL-1.2 0 libsdl1.2debian (>= 1.2.15+dfsg2)")
endif()
list(GET rule 0 rule)
if(NOT rule MATCHES "libsdl1.2-compat")
  set(rule "${rule} | ${compat_alternative}")
endif()
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local" "${rule}\n")
message(STATUS "debianShlibs: ${rule}")
