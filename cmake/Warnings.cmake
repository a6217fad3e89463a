# Every target of ours compiles with the same strict warnings. They are errors only when asked
# (scripts/test does): a packager's newer or older compiler must not fail the build on a new warning.
option(DORVANE_WERROR "Treat compiler warnings as errors" OFF)

function(dorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 at -O3 warns -Wrestrict inside libstdc++'s operator+(const char*, std::string&&) wherever it
  # is inlined (GCC bug 105329, fixed in 13): a false positive with no place of ours to mend.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(DORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
