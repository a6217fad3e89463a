# Every target of ours compiles with the same strict warnings, as errors.
function(dorvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
