# Warnings and sanitizers as INTERFACE targets: every program and test links both, so one
# option switches them for the whole tree.

option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(ENABLE_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic
                                                  $<$<BOOL:${WARNINGS_AS_ERRORS}>:-Werror>)

add_library(project_sanitizers INTERFACE)
if(ENABLE_SANITIZERS)
  # Halt on the first report, with whole stacks, so a fault can never scroll by unnoticed.
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  target_compile_options(project_sanitizers INTERFACE ${sanitizer_flags})
  target_link_options(project_sanitizers INTERFACE ${sanitizer_flags})
endif()

add_library(project_options INTERFACE)
target_link_libraries(project_options INTERFACE project_warnings project_sanitizers)

# Coverage-guided fuzzing (clang++ only): each interactive program adds one libFuzzer target
# that runs its dialogue on the fuzzer's bytes as standard input.
option(ENABLE_FUZZING "Build the libFuzzer targets (needs clang++)" OFF)
if(ENABLE_FUZZING)
  # Coverage instrumentation for all code, so the fuzzer also sees inside the programs' libraries.
  target_compile_options(project_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
