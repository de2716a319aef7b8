# The host processor with Clang instead of GCC.
set(CMAKE_CXX_COMPILER clang++)
