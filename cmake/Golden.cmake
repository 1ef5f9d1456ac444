# Golden cases: every <folder>/tests/*.case file is one CTest test that runs a program on the
# case's standard input and compares its standard output, standard error and exit status. The
# tests run through lernprogramme-check (check/), strictly: our own build must write our own
# wording byte for byte, also where a case asks anyone else's program only for a refusal.

set(GOLDEN_RUNNER "${PROJECT_BINARY_DIR}/bin/lernprogramme-check")
set(GOLDEN_TIMEOUT 120 CACHE STRING "Seconds one golden run may take before it counts as hung")
# A command put in front of the program under test, as a list: node and its runner in the web
# build (cmake/Web.cmake), say. Empty: the program runs by itself.
set(GOLDEN_WRAPPER "" CACHE STRING "Command (a list) put in front of each program a golden case runs")

# Valgrind: in a build made for it (the valgrind preset: Debug, no sanitizers, which valgrind
# cannot run beside), every case runs once more under the checker's memcheck, as
# valgrind.<program>.<case>: the same output, no memory error, no leak.
option(ENABLE_VALGRIND "Run every golden case once more under valgrind" OFF)
# The recursive Fibonacci table takes minutes under valgrind; the sanitizers cover it.
set(VALGRIND_SKIP Fibonacci CACHE STRING "Programs whose cases do not run under valgrind")
if(ENABLE_VALGRIND)
  include("${CMAKE_CURRENT_LIST_DIR}/RequireProgram.cmake")
  require_program(VALGRIND_EXECUTABLE valgrind valgrind "runs the golden cases under memcheck")
endif()

# The checker's options for every golden and terminal test. A coverage build's programs write
# their counters (.gcda) into the build folder, which the checker's sandbox keeps out of reach
# of a run: there they run without it.
set(GOLDEN_CHECK_OPTIONS)
if(ENABLE_COVERAGE)
  list(APPEND GOLDEN_CHECK_OPTIONS --no-sandbox)
endif()

# golden_wrapper_options(<variable>): the checker's options that put GOLDEN_WRAPPER in front of
# the program, one --wrapper per word.
function(golden_wrapper_options variable)
  set(options)
  foreach(word IN LISTS GOLDEN_WRAPPER)
    list(APPEND options "--wrapper=${word}")
  endforeach()
  set(${variable} ${options} PARENT_SCOPE)
endfunction()

# add_golden_cases(<program> [DIRECTORY <dir>] [AS <checked>]): registers golden.<program>.<case>
# for each case file <case>.case in <dir> (default: tests/ beside the calling CMakeLists.txt),
# and with ENABLE_VALGRIND valgrind.<program>.<case> as well. The cases, their blocks and
# terminal sessions are installed for lernprogramme-check to share/lernprogramme/cases/<program>/.
# AS names the program whose cases another target runs (a picture program runs its program's);
# those are installed once, by the program itself.
function(add_golden_cases program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY;AS" "")
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  if(NOT arg_AS)
    set(arg_AS ${program})
    install(DIRECTORY "${arg_DIRECTORY}/"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/lernprogramme/cases/${program}"
            FILES_MATCHING PATTERN "*.case" PATTERN "*.session" PATTERN "*.txt")
  endif()
  if(NOT PYTHON_TESTS_ENABLED)
    return()
  endif()
  golden_wrapper_options(wrapper)
  # The checker gives a run under valgrind ten times the time bound: GOLDEN_TIMEOUT, as a run
  # without it has.
  math(EXPR valgrind_timeout "(${GOLDEN_TIMEOUT} + 9) / 10")
  file(GLOB cases CONFIGURE_DEPENDS "${arg_DIRECTORY}/*.case")
  list(SORT cases)
  foreach(case IN LISTS cases)
    # The whole file name is the case's name, dots included; only .case goes.
    get_filename_component(case_name "${case}" NAME)
    string(REGEX REPLACE "\\.case$" "" case_name "${case_name}")
    add_test(NAME golden.${program}.${case_name}
             COMMAND Python3::Interpreter "${GOLDEN_RUNNER}" --strict --jobs 1 ${GOLDEN_CHECK_OPTIONS}
                     --timeout ${GOLDEN_TIMEOUT} ${wrapper} --cases "${arg_DIRECTORY}"
                     --case "${case_name}" ${arg_AS} $<TARGET_FILE:${program}>)
    set_tests_properties(golden.${program}.${case_name} PROPERTIES LABELS golden)
    if(ENABLE_VALGRIND AND NOT program IN_LIST VALGRIND_SKIP)
      add_test(NAME valgrind.${program}.${case_name}
               COMMAND Python3::Interpreter "${GOLDEN_RUNNER}" --strict --memcheck --jobs 1
                       --valgrind "${VALGRIND_EXECUTABLE}" --timeout ${valgrind_timeout}
                       ${wrapper} --cases "${arg_DIRECTORY}" --case "${case_name}" ${arg_AS}
                       $<TARGET_FILE:${program}>)
      set_tests_properties(valgrind.${program}.${case_name} PROPERTIES LABELS valgrind)
    endif()
  endforeach()
endfunction()
