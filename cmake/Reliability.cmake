# Reliability checks of the programs that read input: no input, however broken or cut short,
# may make one crash, hang, write without end or end with a status it does not own. Each check
# is a CTest test, so the asan build runs it under the sanitizers; the results go to
# <build>/reliability/ for testing/summary.py.

set(RELIABILITY_TIMEOUT 5 CACHE STRING "Seconds one run on cut-off input may take")
# Hostile inputs reach 100000-character lines, and a menu program answers each character with
# a menu of its own: tens of megabytes of output, finite but slow under the sanitizers on a
# loaded machine. A hang still runs into this bound.
set(HOSTILE_TIMEOUT 30 CACHE STRING "Seconds one run on hostile input may take")
set(HOSTILE_SEED 1 CACHE STRING "Seed of the hostile inputs (a failing run prints its seed)")
set(HOSTILE_COUNT 300 CACHE STRING "Hostile inputs per program")

set(RELIABILITY_TESTING_DIR "${PROJECT_SOURCE_DIR}/testing")
set(RELIABILITY_RECORDS "${PROJECT_BINARY_DIR}/reliability")

# add_reliability_checks(<program> CASE <case> STATUS <status>... ALPHABET <name>):
#   cutoff.<program>   every prefix of the standard input of <folder>/tests/<case>.case;
#   hostile.<program>  HOSTILE_COUNT seeded inputs from testing/alphabets/<name>.tokens;
#   replay.<program>   each kept fuzzer finding in <folder>/fuzz/regressions/ (if any).
# Every run must end within RELIABILITY_TIMEOUT (cut-off) or HOSTILE_TIMEOUT (hostile input,
# kept findings) with one of the <status> values, without a signal or a sanitizer report, and
# write a bounded amount. Nothing when <program> is no target.
# A program folder calls it once, beside add_program() (Fibonacci/ says why it does not):
#   CASE      the golden case whose standard input is cut at every byte; it should reach every
#             read of the program (a name that names no file is a failing cutoff test, so a
#             check can never be dropped unnoticed);
#   STATUS    the exit statuses that end of input or broken input may give;
#   ALPHABET  the program's own words for the hostile inputs (a program that reads no input
#             gets the tables alphabet: whatever arrives on standard input must change nothing).
function(add_reliability_checks program)
  if(NOT PYTHON_TESTS_ENABLED OR NOT NATIVE_TESTS_ENABLED OR NOT TARGET ${program})
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CASE;ALPHABET" "STATUS")
  get_target_property(folder ${program} SOURCE_DIR)
  set(allowed)
  foreach(status IN LISTS arg_STATUS)
    list(APPEND allowed --allow ${status})
  endforeach()
  set(bounds ${allowed} --name ${program})
  set(labels reliability)

  set(case "${folder}/tests/${arg_CASE}.case")
  if(EXISTS "${case}")
    add_test(NAME cutoff.${program}
             COMMAND Python3::Interpreter "${RELIABILITY_TESTING_DIR}/cutoff.py" ${bounds}
                     --timeout ${RELIABILITY_TIMEOUT}
                     --record "${RELIABILITY_RECORDS}/cutoff.${program}.json"
                     $<TARGET_FILE:${program}> "${case}")
  else()
    # A wrong case name must fail loudly, not leave the program unchecked.
    add_test(NAME cutoff.${program}
             COMMAND Python3::Interpreter -c
                     "import sys; sys.exit('cutoff ${program}: no session case ${case}')")
  endif()
  set_tests_properties(cutoff.${program} PROPERTIES LABELS "${labels};cutoff")

  add_test(NAME hostile.${program}
           COMMAND Python3::Interpreter "${RELIABILITY_TESTING_DIR}/hostile.py" ${bounds}
                   --timeout ${HOSTILE_TIMEOUT}
                   --seed ${HOSTILE_SEED} --count ${HOSTILE_COUNT}
                   --alphabet "${RELIABILITY_TESTING_DIR}/alphabets/${arg_ALPHABET}.tokens"
                   --record "${RELIABILITY_RECORDS}/hostile.${program}.json"
                   $<TARGET_FILE:${program}>)
  set_tests_properties(hostile.${program} PROPERTIES LABELS "${labels};hostile")

  file(GLOB findings CONFIGURE_DEPENDS "${folder}/fuzz/regressions/*")
  if(findings)
    list(SORT findings)
    add_test(NAME replay.${program}
             COMMAND Python3::Interpreter "${RELIABILITY_TESTING_DIR}/replay.py" ${bounds}
                     --timeout ${HOSTILE_TIMEOUT}
                     --record "${RELIABILITY_RECORDS}/replay.${program}.json"
                     $<TARGET_FILE:${program}> ${findings})
    set_tests_properties(replay.${program} PROPERTIES LABELS "${labels};fuzz-regression")
  endif()
endfunction()

# The table testing/summary.py prints from those records: a row per program, and only then.
if(NATIVE_TESTS_ENABLED)
  add_python_tests(reliability SUITES summary DIRECTORY "${RELIABILITY_TESTING_DIR}"
                   ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endif()
