# One interface target carries the project's warning flags (and, from Sanitizers.cmake, the
# sanitizer flags): every library, program, test and benchmark links it.
add_library(korvel_warnings INTERFACE)
target_compile_options(korvel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough)
# g++ 12 reports false -Wrestrict overlaps inside std::string at -O3 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvel_warnings INTERFACE -Wno-restrict)
endif()
if(KORVEL_WERROR)
  target_compile_options(korvel_warnings INTERFACE -Werror)
endif()
