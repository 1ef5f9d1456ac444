# The programs need nothing but a C++ compiler. Their tests need GoogleTest (the unit tests) and
# Python 3 (the runners of the golden cases, terminal sessions and reliability checks). Without
# REQUIRE_TEST_TOOLS, as in the release preset, the tests whose tool is missing are left out
# with one line naming the Debian package; with it, as in every preset that runs the tests, the
# configuration stops and names the packages to install.

option(REQUIRE_TEST_TOOLS "Stop when a test tool is missing instead of leaving its tests out" OFF)

set(UNIT_TESTS_ENABLED OFF)
set(PYTHON_TESTS_ENABLED OFF)
# The web build runs its programs under node: GoogleTest has no wasm32 build here, and the
# terminal sessions and reliability checks drive a native process.
set(NATIVE_TESTS_ENABLED ON)
if(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  set(NATIVE_TESTS_ENABLED OFF)
  message(NOTICE "Web build: the programs' GoogleTest tests, fuzz targets, terminal sessions and "
                 "reliability checks left out; the golden cases run under node")
endif()
if(BUILD_TESTING)
  set(missing)
  set(packages)
  if(NATIVE_TESTS_ENABLED)
    find_package(GTest QUIET)
  endif()
  if(GTest_FOUND)
    set(UNIT_TESTS_ENABLED ON)
    include(GoogleTest)
  elseif(NATIVE_TESTS_ENABLED)
    list(APPEND missing "GoogleTest (Debian package libgtest-dev), for the unit tests")
    list(APPEND packages libgtest-dev)
  endif()
  find_package(Python3 QUIET COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(PYTHON_TESTS_ENABLED ON)
  else()
    set(runs "golden cases, terminal sessions and reliability checks")
    list(APPEND missing "Python 3 (Debian package python3), for the ${runs}")
    list(APPEND packages python3)
  endif()
  foreach(tool IN LISTS missing)
    if(REQUIRE_TEST_TOOLS)
      message(SEND_ERROR "Not found: ${tool}")
    else()
      message(NOTICE "Tests left out, not found: ${tool}")
    endif()
  endforeach()
  if(packages AND REQUIRE_TEST_TOOLS)
    list(JOIN packages " " packages)
    message(FATAL_ERROR "The tests need them: apt-get install ${packages}")
  endif()
endif()
