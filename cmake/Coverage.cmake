# Coverage (the coverage preset): every program and test is built with g++ --coverage; after a
# test run, the target coverage prints the line and branch coverage of each source file of the
# programs and writes it to docs/coverage.md, which is committed. Tests, fuzz targets, benchmarks
# and the drawing library (pictures/, no part of any program) are left out of the figures. Each CTest run
# starts from zero counts, so the figures are those of the last run.

option(ENABLE_COVERAGE "Build with g++ --coverage and add the target coverage (needs gcovr)" OFF)
if(NOT ENABLE_COVERAGE)
  return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/RequireProgram.cmake")
require_program(GCOVR_EXECUTABLE gcovr gcovr "writes the coverage report")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_library(project_coverage INTERFACE)
target_compile_options(project_coverage INTERFACE --coverage)
target_link_options(project_coverage INTERFACE --coverage)
target_link_libraries(project_options INTERFACE project_coverage)

set(COVERAGE_DIR "${PROJECT_BINARY_DIR}/coverage")
# The branches g++ adds for exceptions and on lines without code of their own are no choices
# of the program's, and would only lower the branch figures. StreamRedirect.h serves the tests
# only.
add_custom_target(
  coverage
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${COVERAGE_DIR}"
  COMMAND "${GCOVR_EXECUTABLE}" --root "${PROJECT_SOURCE_DIR}"
          --object-directory "${PROJECT_BINARY_DIR}" --exclude ".*/tests/.*"
          --exclude ".*/fuzz/.*" --exclude ".*/bench/.*" --exclude "${PROJECT_SOURCE_DIR}/pictures/.*" --exclude ".*/common/StreamRedirect.h"
          --exclude-throw-branches
          --exclude-unreachable-branches --json-summary "${COVERAGE_DIR}/summary.json"
          --html-details "${COVERAGE_DIR}/index.html"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/coverage.py"
          "${COVERAGE_DIR}/summary.json" --page "${PROJECT_SOURCE_DIR}/docs/coverage.md"
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  COMMENT "Coverage of the last test run (details: ${COVERAGE_DIR}/index.html)"
  VERBATIM USES_TERMINAL)

# CTest reads this file before it runs a test: stale counts, and counts from a build whose
# objects have changed since, would otherwise mix into the figures.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/coverage-reset.cmake"
     CONTENT [[file(GLOB_RECURSE counts "@PROJECT_BINARY_DIR@/*.gcda")
if(counts)
  file(REMOVE ${counts})
endif()
]] @ONLY)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                                "${PROJECT_BINARY_DIR}/coverage-reset.cmake")
