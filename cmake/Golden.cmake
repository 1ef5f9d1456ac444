# Golden cases: every <folder>/tests/*.case file is one CTest test that runs a program on the
# case's standard input and compares its standard output, standard error and exit status.

set(GOLDEN_RUNNER "${PROJECT_SOURCE_DIR}/testing/golden.py")
set(GOLDEN_TIMEOUT 120 CACHE STRING "Seconds one golden run may take before it counts as hung")

# add_golden_cases(<program> [DIRECTORY <dir>]): registers golden.<program>.<case> for each
# case file in <dir> (default: tests/ beside the calling CMakeLists.txt).
function(add_golden_cases program)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY" "")
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  file(GLOB cases CONFIGURE_DEPENDS "${arg_DIRECTORY}/*.case")
  list(SORT cases)
  foreach(case IN LISTS cases)
    get_filename_component(case_name "${case}" NAME_WE)
    add_test(NAME golden.${program}.${case_name}
             COMMAND Python3::Interpreter "${GOLDEN_RUNNER}" --timeout ${GOLDEN_TIMEOUT}
                     $<TARGET_FILE:${program}> "${case}")
    set_tests_properties(golden.${program}.${case_name} PROPERTIES LABELS golden)
  endforeach()
endfunction()
