# Our own code compiles with warnings as errors; third-party headers come in as
# system headers and stay out of it.
function(talmorin_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Werror)
endfunction()
