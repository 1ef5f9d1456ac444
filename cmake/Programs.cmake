# Helpers that each program folder uses, so the folders' CMakeLists stay a few lines long.

include("${CMAKE_CURRENT_LIST_DIR}/InstallProgram.cmake")

# Target programs: every program with what cmake --install puts beside it (manual pages,
# documents), but no test; the release preset builds it alone.
add_custom_target(programs)

# folder_files(<program> <keyword> <variable> <files>...): <files>, each a file of the calling
# folder, as paths from the root; the site copies them under those paths.
function(folder_files program keyword variable)
  set(paths)
  foreach(file IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
               OUTPUT_VARIABLE absolute)
    cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR "${absolute}" NORMALIZE inside)
    if(NOT inside OR NOT EXISTS "${absolute}" OR IS_DIRECTORY "${absolute}")
      message(FATAL_ERROR "add_program(${program}): ${keyword} ${file} is no file of its folder")
    endif()
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${absolute}")
    list(APPEND paths "${path}")
  endforeach()
  set(${variable} ${paths} PARENT_SCOPE)
endfunction()

# add_program(<name> <sources>... TITLE <title> READ_FIRST <files>... [EDITABLE <files>...]
# [PICTURES]): one
# deliverable, placed in <build>/bin and installed to bin/ with its manual pages (see
# install_program). The programs are named here and nowhere else: write_program_lists() hands
# the list to the scripts outside CMake, and the web build's programs.json (add_site_programs)
# gives the page each one's TITLE (German, as the page shows it), the READ_FIRST files (paths
# from the program's folder: the sources the README names to read first), whether it draws its
# container (PICTURES: pictures/ builds its <name>_pictures), the EDITABLE files a learner may
# change and compile in the page (web/learner), and its about.de.txt, a short German text
# beside the CMakeLists.txt on what it shows and what to try.
function(add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PICTURES" "TITLE" "READ_FIRST;EDITABLE")
  if(NOT arg_TITLE OR NOT arg_READ_FIRST)
    message(FATAL_ERROR "add_program(${name}): TITLE and READ_FIRST name it on the web page")
  endif()
  set(about "${CMAKE_CURRENT_SOURCE_DIR}/about.de.txt")
  if(NOT EXISTS "${about}")
    message(FATAL_ERROR "add_program(${name}): ${about} is missing: what the program shows")
  endif()
  folder_files(${name} READ_FIRST read_first ${arg_READ_FIRST})
  folder_files(${name} EDITABLE editable ${arg_EDITABLE})
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE project_options)
  set_target_properties(
    ${name}
    PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin"
               PROGRAM_TITLE "${arg_TITLE}"
               PROGRAM_PICTURES ${arg_PICTURES}
               PROGRAM_READ_FIRST "${read_first}"
               PROGRAM_EDITABLE "${editable}"
               PROGRAM_ABOUT "${about}")
  install_program(${name})
  add_dependencies(programs ${name})
  set_property(GLOBAL APPEND PROPERTY PROGRAMS ${name})
  # A changed text is in the next programs.json.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${about}")
endfunction()

# add_program_library(<name> [OBJECT | INTERFACE] <files>... [PUBLIC <targets>...]): a library
# of a program folder and its alias lernprogramme::<name>, the one name it is linked by. A
# static library of the sources <files>, an object library with OBJECT, or with INTERFACE a
# header-only library whose <files> are its headers. PUBLIC names what its users need as
# well; project_options stays private. Its include folder is the project root, so its headers
# are included by their path from there ("stackmenu/Student.h") except beside their own folder.
function(add_program_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OBJECT;INTERFACE" "" "PUBLIC")
  if(arg_INTERFACE)
    add_library(${name} INTERFACE ${arg_UNPARSED_ARGUMENTS})
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
  else()
    if(arg_OBJECT)
      add_library(${name} OBJECT ${arg_UNPARSED_ARGUMENTS})
    else()
      add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
    endif()
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE project_options)
  endif()
  add_library(lernprogramme::${name} ALIAS ${name})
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

# add_python_tests(<label> SUITES <suites>... [DIRECTORY <dir>] [TIMEOUT <seconds>]
# [ENVIRONMENT <var=value>...]): a CTest test <label>.<suite>, labelled <label>, for each
# unittest module test_<suite>.py in <dir> (default: the calling folder), run from there.
function(add_python_tests label)
  if(NOT PYTHON_TESTS_ENABLED)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY;TIMEOUT" "SUITES;ENVIRONMENT")
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  foreach(suite IN LISTS arg_SUITES)
    add_test(NAME ${label}.${suite} COMMAND Python3::Interpreter -m unittest -v test_${suite}
             WORKING_DIRECTORY "${arg_DIRECTORY}")
    set_tests_properties(${label}.${suite} PROPERTIES LABELS ${label} TIMEOUT ${arg_TIMEOUT}
                                                      ENVIRONMENT "${arg_ENVIRONMENT}")
  endforeach()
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
