# The programs need nothing but a C++ compiler. Their tests need GoogleTest (the unit tests) and
# Python 3 (the runners of the golden cases, terminal sessions and reliability checks). Without
# REQUIRE_TEST_TOOLS, as in the release preset, the tests whose tool is missing are left out
# with one line naming the Debian package; with it, as in every preset that runs the tests, the
# configuration stops there instead.

option(REQUIRE_TEST_TOOLS "Stop when a test tool is missing instead of leaving its tests out" OFF)

# test_tool(<found> <tool> <package> <tests> <variable>): sets <variable> to ON when <found> is
# true, else stops or leaves the tests out as above.
function(test_tool found tool package tests variable)
  if(found)
    set(${variable} ON PARENT_SCOPE)
  elseif(REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${tool} not found: install the Debian package ${package} "
                        "(the ${tests} need it)")
  else()
    message(NOTICE "${tests} left out: ${tool} not found (Debian package ${package})")
    set(${variable} OFF PARENT_SCOPE)
  endif()
endfunction()

set(UNIT_TESTS_ENABLED OFF)
set(PYTHON_TESTS_ENABLED OFF)
if(BUILD_TESTING)
  find_package(GTest QUIET)
  test_tool("${GTest_FOUND}" GoogleTest libgtest-dev "unit tests" UNIT_TESTS_ENABLED)
  if(UNIT_TESTS_ENABLED)
    include(GoogleTest)
  endif()
  find_package(Python3 QUIET COMPONENTS Interpreter)
  test_tool("${Python3_Interpreter_FOUND}" "Python 3" python3
            "golden cases, terminal sessions and reliability checks" PYTHON_TESTS_ENABLED)
endif()
