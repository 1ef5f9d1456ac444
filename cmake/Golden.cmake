# Golden cases: every <folder>/tests/*.case file is one CTest test that runs a program on the
# case's standard input and compares its standard output, standard error and exit status.

set(GOLDEN_RUNNER "${PROJECT_SOURCE_DIR}/testing/golden.py")
set(GOLDEN_TIMEOUT 120 CACHE STRING "Seconds one golden run may take before it counts as hung")
# GOLDEN_WRAPPER: the command put in front of every program, as a list; empty for a native
# build, node with testing/wasi_run.mjs in the web build (cmake/Web.cmake).

# Valgrind: in a build made for it (the valgrind preset: Debug, no sanitizers, which valgrind
# cannot run beside), every case runs once more under memcheck, as valgrind.<program>.<case>.
option(ENABLE_VALGRIND "Run every golden case once more under valgrind" OFF)
# The recursive Fibonacci table takes minutes under valgrind; the sanitizers cover it.
set(VALGRIND_SKIP Fibonacci CACHE STRING "Programs whose cases do not run under valgrind")
set(VALGRIND_RUNNER "${PROJECT_SOURCE_DIR}/testing/valgrind_case.py")

# add_golden_cases(<program> [DIRECTORY <dir>]): registers golden.<program>.<case> for each
# case file in <dir> (default: tests/ beside the calling CMakeLists.txt), and with
# ENABLE_VALGRIND valgrind.<program>.<case> as well.
function(add_golden_cases program)
  if(NOT PYTHON_TESTS_ENABLED)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY" "")
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  file(GLOB cases CONFIGURE_DEPENDS "${arg_DIRECTORY}/*.case")
  list(SORT cases)
  set(wrapper)
  if(GOLDEN_WRAPPER)
    list(JOIN GOLDEN_WRAPPER " " wrapper)
    set(wrapper "--wrapper=${wrapper}")
  endif()
  foreach(case IN LISTS cases)
    get_filename_component(case_name "${case}" NAME_WE)
    add_test(NAME golden.${program}.${case_name}
             COMMAND Python3::Interpreter "${GOLDEN_RUNNER}" --timeout ${GOLDEN_TIMEOUT} ${wrapper}
                     $<TARGET_FILE:${program}> "${case}")
    set_tests_properties(golden.${program}.${case_name} PROPERTIES LABELS golden)
    if(ENABLE_VALGRIND AND NOT program IN_LIST VALGRIND_SKIP)
      add_test(NAME valgrind.${program}.${case_name}
               COMMAND Python3::Interpreter "${VALGRIND_RUNNER}" --timeout ${GOLDEN_TIMEOUT}
                       $<TARGET_FILE:${program}> "${case}")
      set_tests_properties(valgrind.${program}.${case_name} PROPERTIES LABELS valgrind)
    endif()
  endforeach()
endfunction()
