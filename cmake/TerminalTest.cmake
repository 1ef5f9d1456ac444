# Terminal sessions: a menu program run under a pseudo-terminal, echo included, by
# lernprogramme-check (check/), which runs every <name>.session beside the cases as a check.

# add_terminal_test(<program> <session>): runs <program> under a pseudo-terminal, types the
# inputs marked in the <session> file (relative to the calling CMakeLists.txt) once their prompt
# is on the screen, and compares the screen, echo included. Reported as skipped where no
# pseudo-terminal can be had.
function(add_terminal_test program session)
  if(NOT PYTHON_TESTS_ENABLED OR NOT NATIVE_TESTS_ENABLED)
    return()
  endif()
  get_filename_component(session_name "${session}" NAME)
  string(REGEX REPLACE "\\.session$" "" session_name "${session_name}")
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}/${session}" DIRECTORY)
  golden_wrapper_options(wrapper)
  add_test(NAME terminal.${program}.${session_name}
           COMMAND Python3::Interpreter "${GOLDEN_RUNNER}" --strict --timeout 20 ${wrapper}
                   ${GOLDEN_CHECK_OPTIONS}
                   --cases "${folder}" --case "${session_name}" ${program}
                   $<TARGET_FILE:${program}>)
  set_tests_properties(terminal.${program}.${session_name} PROPERTIES LABELS terminal TIMEOUT 60)
endfunction()
