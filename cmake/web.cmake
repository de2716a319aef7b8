# The browser build (Emscripten): included from the top CMakeLists.txt in
# place of the desktop game's targets, after the world library and the
# inspector, which build here unchanged.
#
#   cmake --preset web && cmake --build --preset web
#   (bash scripts/web.sh does this, and makes the folder to deploy)
#
# Emscripten's SDL 1.2, SDL_ttf and GL are JavaScript libraries linked by
# flags, not files: find_package cannot find them and is not asked. The
# browser's platform files are BROWSER_PLATFORM_SOURCES (CMakeLists.txt);
# beside the desktop's files it shares, its own take the place of these:
#   input/sdlSource.cpp    -> input/browserSource.cpp (pointer lock, the page's keys)
#   render/renderThread.cpp, render/drawPool.cpp -> render/singleThread.cpp (no threads)
#   render/cornerSubmit.cpp -> render/browserCorners.cpp (buffer objects kept between frames)
#   app/fontFile.cpp       -> app/browserPlatform.cpp (the font comes with the page),
#                             which also paces the loop (app/pace.h)
#   app/main.cpp           -> app/browserMain.cpp (the exit status reaches the page)
#   app/playerKeys.cpp, render/overlay.cpp, app/screenshot.cpp (libpng)
#                          -> app/browserKeys.cpp (the page draws the help, the pause's
#                             sign and the notices, and takes the screenshots)
# The result is quarrow.js and quarrow.wasm; web/ holds the page around them.

# The Emscripten versions the browser build has been tried with: Debian 12's
# and Debian 13's. The game leans on a few of Emscripten's private JavaScript
# names, which another version may rename (app/browserNames.cpp lists them and
# checks them at the first frame); any other version gets one warning here.
# EMSCRIPTEN_VERSION comes from Emscripten's toolchain file.
set(QUARROW_TRIED_EMSCRIPTEN 3.1.6 3.1.69)
if(NOT EMSCRIPTEN_VERSION IN_LIST QUARROW_TRIED_EMSCRIPTEN)
  list(JOIN QUARROW_TRIED_EMSCRIPTEN " and " tried)
  message(WARNING "Emscripten '${EMSCRIPTEN_VERSION}': the browser build has been tried with Emscripten ${tried} only; "
    "the game checks the private Emscripten names it uses when it draws its first frame (app/browserNames.cpp)")
endif()

# The inspector runs under node: a file system with the real folders (demo
# paths as the native inspector takes them), the exit status passed on.
# build-web/quarrow-world runs it with the native inspector's arguments;
# 3.1.6's code for node fails where node has a global fetch (18 and later).
if(TARGET quarrow-world)
  target_link_options(quarrow-world PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864)
  file(WRITE ${CMAKE_BINARY_DIR}/generated/quarrow-world
"#!/bin/sh
# The world inspector built to wasm, run under node; takes the native inspector's arguments.
here=$(cd \"$(dirname \"$0\")\" && pwd)
if node --no-experimental-fetch -e '' 2>/dev/null; then
  exec node --no-experimental-fetch \"$here/quarrow-world.js\" \"$@\"
fi
exec node \"$here/quarrow-world.js\" \"$@\"
")
  file(COPY ${CMAKE_BINARY_DIR}/generated/quarrow-world DESTINATION ${CMAKE_BINARY_DIR}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
if(NOT QUARROW_GAME)
  return()
endif()

set(QUARROW_WEB_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "The folder to deploy")

add_library(quarrow_web_platform STATIC ${BROWSER_PLATFORM_SOURCES})
target_link_libraries(quarrow_web_platform PUBLIC quarrow_world)
# Named in the message of the private names' check (app/browserNames.cpp).
target_compile_definitions(quarrow_web_platform PRIVATE "QUARROW_EMSCRIPTEN_VERSION=\"${EMSCRIPTEN_VERSION}\"")

add_executable(quarrow-web ${BROWSER_MAIN})
set_target_properties(quarrow-web PROPERTIES OUTPUT_NAME quarrow)
target_link_libraries(quarrow-web PRIVATE quarrow_web_platform)
# - LEGACY_GL_EMULATION: the renderer's fixed-function GL over WebGL, 2
#   where the browser has it (for its fences: app/browserPlatform.cpp), else 1;
# - ASYNCIFY: the loop keeps its shape, and its sleep lets the page draw
#   (app/browserPlatform.cpp says why). Only direct calls can reach a
#   sleep, so indirect calls need no instrumenting. Besides Emscripten's
#   own sleeps, browserYield (the timedemo's yield) suspends the loop;
# - no threads and no SharedArrayBuffer: any static host will do;
# - the page starts main itself (after the font has loaded, or on the first
#   click) and learns the exit status;
# - the output is JavaScript, not a page: the page is web/index.html, copied
#   as it is (Debian 12's emcc fails in its HTML minifier when it makes one).
set(QUARROW_WEB_EXTRA_FLAGS "" CACHE STRING "More link flags for the game, e.g. -sASSERTIONS=1 to look for a fault")
separate_arguments(QUARROW_WEB_EXTRA_LIST UNIX_COMMAND "${QUARROW_WEB_EXTRA_FLAGS}")
set(QUARROW_WEB_LINK_FLAGS
  -sLEGACY_GL_EMULATION=1 -sMAX_WEBGL_VERSION=2
  -sASYNCIFY=1 -sASYNCIFY_IGNORE_INDIRECT=1 -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=[\"browserYield\"]"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
  "-sEXPORTED_RUNTIME_METHODS=[\"callMain\",\"FS\",\"UTF8ToString\"]"
  ${QUARROW_WEB_EXTRA_LIST})
target_link_options(quarrow-web PRIVATE ${QUARROW_WEB_LINK_FLAGS})

# The font, as the desktop build chooses it.
find_file(QUARROW_FONT_SOURCE NAMES DancingScript-Bold.otf DancingScript-Bold.ttf
  PATHS /usr/share/fonts PATH_SUFFIXES opentype/dancingscript truetype/dancingscript
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUARROW_FONT_SOURCE)
  find_file(QUARROW_FONT_SOURCE NAMES DejaVuSans-Bold.ttf
    PATHS /usr/share/fonts PATH_SUFFIXES truetype/dejavu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
if(NOT QUARROW_FONT_SOURCE)
  message(FATAL_ERROR "No font found: install fonts-dancingscript or fonts-dejavu-core (scripts/setup.sh does)")
endif()

# The folder to deploy: the page, its script, the game, the font and the
# golden demos; static files only.
file(GLOB QUARROW_GOLDEN_DEMOS ${CMAKE_SOURCE_DIR}/tests/demos/*.demo)
set(QUARROW_PAGE_FILES ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js ${CMAKE_SOURCE_DIR}/web/page.css
  ${CMAKE_SOURCE_DIR}/web/layout.js ${CMAKE_SOURCE_DIR}/web/start.js ${CMAKE_SOURCE_DIR}/web/touch.js)
add_custom_target(quarrow-site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARROW_WEB_DIR}/demos
  COMMAND ${CMAKE_COMMAND} -E copy ${QUARROW_PAGE_FILES} ${QUARROW_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:quarrow-web>/quarrow.js $<TARGET_FILE_DIR:quarrow-web>/quarrow.wasm
    ${QUARROW_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${QUARROW_FONT_SOURCE} ${QUARROW_WEB_DIR}/SCRIPTBL.TTF
  COMMAND ${CMAKE_COMMAND} -E copy ${QUARROW_GOLDEN_DEMOS} ${QUARROW_WEB_DIR}/demos
  DEPENDS quarrow-web ${QUARROW_PAGE_FILES} ${QUARROW_GOLDEN_DEMOS}
  VERBATIM)
