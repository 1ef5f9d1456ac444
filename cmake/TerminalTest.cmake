# Terminal sessions: a menu program run under a pseudo-terminal, echo included, by
# testing/terminal_session.py.

set(TERMINAL_RUNNER "${PROJECT_SOURCE_DIR}/testing/terminal_session.py")

# add_terminal_test(<program> <session>): runs <program> under a pseudo-terminal, types the
# inputs marked in the <session> file (relative to the calling CMakeLists.txt) once their prompt
# is on the screen, and compares the screen, echo included. Skipped where no pseudo-terminal
# can be had.
function(add_terminal_test program session)
  if(NOT PYTHON_TESTS_ENABLED OR NOT NATIVE_TESTS_ENABLED)
    return()
  endif()
  get_filename_component(session_name "${session}" NAME_WE)
  add_test(NAME terminal.${program}.${session_name}
           COMMAND Python3::Interpreter "${TERMINAL_RUNNER}" $<TARGET_FILE:${program}>
                   "${CMAKE_CURRENT_SOURCE_DIR}/${session}")
  set_tests_properties(terminal.${program}.${session_name}
                       PROPERTIES LABELS terminal SKIP_RETURN_CODE 77 TIMEOUT 60)
endfunction()
