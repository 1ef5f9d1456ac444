# Warnings, sanitizers and hardening as INTERFACE targets: every program and test links all
# three, so one option switches each for the whole tree.

option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(ENABLE_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Beyond -Wall -Wextra -Wpedantic: a name that hides another, a conversion that may change a
# value or its sign without a cast to say it is meant, and a cast in C's style.
add_library(project_warnings INTERFACE)
target_compile_options(
  project_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                             -Wold-style-cast $<$<BOOL:${WARNINGS_AS_ERRORS}>:-Werror>)

add_library(project_sanitizers INTERFACE)
if(ENABLE_SANITIZERS)
  # Halt on the first report, with whole stacks, so a fault can never scroll by unnoticed.
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  target_compile_options(project_sanitizers INTERFACE ${sanitizer_flags})
  target_link_options(project_sanitizers INTERFACE ${sanitizer_flags})
endif()

# Hardening: the flags Debian builds its own packages with, for the optimised builds that get
# installed. The sanitizer and fuzz builds go without, since the sanitizers check more and
# _FORTIFY_SOURCE needs optimisation. -U first, so a definition made elsewhere (the compiler's
# own default, CXXFLAGS) is replaced instead of redefined with a warning. Level 2 is the one
# every glibc, g++ and clang++ knows.
option(ENABLE_HARDENING "Harden optimised builds: stack protector, _FORTIFY_SOURCE, RELRO, PIE" ON)
add_library(project_hardening INTERFACE)
if(ENABLE_HARDENING AND NOT ENABLE_SANITIZERS)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  foreach(flag -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
               -fstack-clash-protection)
    target_compile_options(project_hardening INTERFACE $<${optimised}:${flag}>)
  endforeach()
  target_link_options(project_hardening INTERFACE "$<${optimised}:LINKER:-z,relro,-z,now>")
  # Build folders out of the binaries, so that two checkouts of one commit build the same
  # bytes. The build folder may lie inside the source folder, so its map comes last and wins.
  foreach(folder "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
    target_compile_options(project_hardening INTERFACE $<${optimised}:-ffile-prefix-map=${folder}/=>)
  endforeach()
endif()

add_library(project_options INTERFACE)
target_link_libraries(project_options INTERFACE project_warnings project_sanitizers
                                                project_hardening)

# Coverage-guided fuzzing (clang++ only): each interactive program adds one libFuzzer target
# that runs its dialogue on the fuzzer's bytes as standard input.
option(ENABLE_FUZZING "Build the libFuzzer targets (needs clang++)" OFF)
if(ENABLE_FUZZING)
  # libFuzzer and the sanitizers' run-times come apart from clang itself in Debian.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" --print-runtime-dir
                  OUTPUT_VARIABLE runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  find_file(FUZZER_RUNTIME "libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a"
            PATHS "${runtime_dir}" NO_DEFAULT_PATH DOC "clang's libFuzzer run-time")
  if(NOT FUZZER_RUNTIME OR NOT EXISTS "${FUZZER_RUNTIME}")
    string(REGEX MATCH "^[0-9]+" major "${CMAKE_CXX_COMPILER_VERSION}")
    message(FATAL_ERROR "libFuzzer's run-time (libclang_rt.fuzzer) was not found in "
                        "'${runtime_dir}' (FUZZER_RUNTIME=${FUZZER_RUNTIME}): install the "
                        "Debian package libclang-rt-${major}-dev")
  endif()
  # Coverage instrumentation for all code, so the fuzzer also sees inside the programs' libraries.
  target_compile_options(project_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
