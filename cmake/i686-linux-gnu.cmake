# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu), linked
# statically so that no 32-bit C library need be installed to run it. The
# SSE2 arithmetic the world needs there comes from CMakeLists.txt, which
# checks the target processor, not from this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
