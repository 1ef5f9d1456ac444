# The Debian changelog made from CHANGELOG.md: two releases on one day told apart by their time
# of day, and the headings that must stop the configure step. Run as
#   cmake -DWORK_DIR=<scratch folder> -P ChangelogTest.cmake
# Each changelog is converted by a cmake -P of its own (this file with MARKDOWN set), since a
# refused one ends its process.

if(DEFINED MARKDOWN)
  include("${CMAKE_CURRENT_LIST_DIR}/../Changelog.cmake")
  debian_changelog("${MARKDOWN}" "${MARKDOWN}.debian" pkg "M <m@example.invalid>" version epoch)
  file(WRITE "${MARKDOWN}.result" "${version} ${epoch}")
  return()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures 0)

# convert(<name> <markdown text> <result var> <status var> <message var>)
function(convert name text result_var status_var message_var)
  set(markdown "${WORK_DIR}/${name}.md")
  file(WRITE "${markdown}" "${text}")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DMARKDOWN=${markdown}"
                          -P "${CMAKE_CURRENT_LIST_FILE}"
                  RESULT_VARIABLE status ERROR_VARIABLE message OUTPUT_QUIET)
  set(result "")
  if(status EQUAL 0)
    file(READ "${markdown}.result" result)
  endif()
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${status_var} "${status}" PARENT_SCOPE)
  # CMake wraps its messages to the width of its output; the words are what count.
  string(REGEX REPLACE "[ \n]+" " " message "${message}")
  set(${message_var} "${message}" PARENT_SCOPE)
endfunction()

macro(fail)
  message(SEND_ERROR ${ARGN})
  math(EXPR failures "${failures} + 1")
endmacro()

# Two releases on one day: the newer one's time of day is the package's time stamp and its
# trailer's; the older one, a day alone, stands at that day's midnight.
set(same_day [[
# Changelog

## 1.1.0 - 2026-12-21 18:05

- Second.

## 1.0.0 - 2026-12-21

- First,
  on two lines.
]])
convert(same_day "${same_day}" result status message)
# 2026-12-21 is day 20808 since 1970: 20808 * 86400 = 1797811200, and 18:05 adds 65100 s.
if(NOT status EQUAL 0 OR NOT result STREQUAL "1.1.0 1797876300")
  fail("same day: expected \"1.1.0 1797876300\", got \"${result}\" (status ${status}): ${message}")
else()
  file(READ "${WORK_DIR}/same_day.md.debian" debian)
  set(expected [[
pkg (1.1.0) unstable; urgency=medium

  * Second.

 -- M <m@example.invalid>  Mon, 21 Dec 2026 18:05:00 +0000

pkg (1.0.0) unstable; urgency=medium

  * First,
    on two lines.

 -- M <m@example.invalid>  Mon, 21 Dec 2026 00:00:00 +0000
]])
  if(NOT debian STREQUAL expected)
    fail("same day: the Debian changelog is\n${debian}\ninstead of\n${expected}")
  endif()
endif()

# A time with a leading zero is decimal, not octal.
convert(morning "## 2.0.0 - 1970-01-02 08:09\n\n- Early.\n" result status message)
if(NOT result STREQUAL "2.0.0 115740")
  fail("08:09: expected \"2.0.0 115740\", got \"${result}\" (status ${status}): ${message}")
endif()

# Refused, each with the reason named: a newer release not later than the one below it (on
# the same day without a later time, or listed below the older one), and a time that is none.
set(refusals
    "not_later|## 1.1.0 - 2026-12-21\n\n- B.\n\n## 1.0.0 - 2026-12-21\n\n- A.\n|is not later"
    "earlier_time|## 1.1.0 - 2026-12-21 09:00\n\n- B.\n\n## 1.0.0 - 2026-12-21 10:00\n|is not later"
    "older_first|## 1.0.0 - 2026-12-20\n\n- A.\n\n## 1.1.0 - 2026-12-21\n\n- B.\n|is not later"
    "hour_24|## 1.1.0 - 2026-12-21 24:00\n\n- B.\n|no time of day"
    "minute_60|## 1.1.0 - 2026-12-21 12:60\n\n- B.\n|no time of day"
    "seconds|## 1.1.0 - 2026-12-21 12:00:00\n\n- B.\n|names no release")
foreach(refusal IN LISTS refusals)
  string(REPLACE "|" ";" fields "${refusal}")
  list(GET fields 0 name)
  list(GET fields 1 text)
  list(GET fields 2 reason)
  string(REPLACE "\\n" "\n" text "${text}")
  convert(${name} "${text}" result status message)
  if(status EQUAL 0 OR NOT message MATCHES "${reason}")
    fail("${name}: expected a refusal saying \"${reason}\", got status ${status}: ${message}")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} changelog checks failed")
endif()
message(STATUS "changelog: same-day releases ordered by their time, bad headings refused")
