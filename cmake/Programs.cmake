# Helpers that each program folder uses, so the folders' CMakeLists stay a few lines long.

include("${CMAKE_CURRENT_LIST_DIR}/InstallProgram.cmake")

# add_program(<name> <sources>...): one deliverable, placed in <build>/bin and installed to bin/
# with its manual pages (see install_program). The programs are named here and nowhere else:
# write_program_lists() hands the list to the scripts outside CMake.
function(add_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE project_options)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  install_program(${name})
  set_property(GLOBAL APPEND PROPERTY PROGRAMS ${name})
endfunction()

# write_program_lists(): <build>/programs.txt, every program in the order it was added, and
# <build>/valgrind-skip.txt, the programs whose cases do not run under valgrind, one name a
# line. The package check, the benchmarks and the reliability summary read them.
function(write_program_lists)
  get_property(programs GLOBAL PROPERTY PROGRAMS)
  list(JOIN programs "\n" lines)
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/programs.txt" CONTENT "${lines}\n")
  list(JOIN VALGRIND_SKIP "\n" lines)
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/valgrind-skip.txt" CONTENT "${lines}\n")
endfunction()

# add_unit_test(<name> SOURCES <files>... [LIBRARIES <targets>...]): a GoogleTest executable
# whose cases CTest discovers one by one, each labelled unit.
function(add_unit_test name)
  if(NOT UNIT_TESTS_ENABLED)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE project_options GTest::gtest_main ${arg_LIBRARIES})
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 30
                       PROPERTIES LABELS unit)
endfunction()

# add_fuzz_target(<name> SOURCES <files>... [LIBRARIES <targets>...]): nothing unless
# ENABLE_FUZZING is on.
function(add_fuzz_target name)
  if(NOT ENABLE_FUZZING)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${arg_LIBRARIES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
endfunction()

# add_picture_program(<name> SOURCES <files>... LIBRARIES <targets>...): in the web build only,
# <name>.wasm, a main that runs the calling folder's program and also writes the pictures of
# the run to descriptor 3 (docs/draw/PictureStream.h). That program's golden cases hold for it
# too, run with the pictures on.
function(add_picture_program name)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  set_property(GLOBAL APPEND PROPERTY PICTURE_PROGRAMS ${name})
  # Argument 0: the page has no picture yet, so every picture is drawn and written.
  list(APPEND GOLDEN_WRAPPER --fd3 /dev/null --arg 0)
  add_golden_cases(${name} DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests")
endfunction()
