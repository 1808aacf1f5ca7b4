# Sanitizer flags on the project's interface target, so that every library, module, program
# and test of a build carries the same instrumentation: a module library that the console loads
# is checked like the console itself, whichever module it is.
#
# Their run-time options are in the `sanitizers` test preset (CMakePresets.json), which the
# asan and fuzz test presets inherit: leaks are errors (also of a module library loaded and
# unloaded again), a reference to a returned function's local is caught
# (detect_stack_use_after_return), a global read before its initialiser ran in another library
# is caught (strict_init_order), and UBSan stops at the first report with its stack. Leaks of
# third-party libraries may be suppressed in sanitizers/lsan.supp, which says which.
if(KORVEL_ASAN)
  target_compile_options(korvel_warnings INTERFACE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(korvel_warnings INTERFACE -fsanitize=address)
endif()
if(KORVEL_UBSAN)
  # g++ leaves float-to-integer overflow out of "undefined"; it is undefined all the same.
  set(checks undefined,float-cast-overflow)
  target_compile_options(korvel_warnings INTERFACE -fsanitize=${checks} -fno-sanitize-recover=${checks})
  target_link_options(korvel_warnings INTERFACE -fsanitize=${checks})
endif()
if(KORVEL_FUZZ)
  # libFuzzer follows coverage in every library of the build; fuzz/ links its main.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVEL_FUZZ needs clang++ (the fuzz preset, or -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(korvel_warnings INTERFACE -fsanitize=fuzzer-no-link)
endif()
