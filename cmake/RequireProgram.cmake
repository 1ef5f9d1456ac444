# require_program(<variable> <name> <package> <what for>): finds the tool <name> into the cache
# <variable>, or stops the configuration with the Debian package to install. A preset that
# needs a tool thus stops before the build instead of failing later with the shell's or
# CMake's own words. A <variable> set to a path that does not exist counts as not found.
include_guard(GLOBAL)

function(require_program variable name package purpose)
  find_program(${variable} ${name} DOC "${name}, ${purpose}")
  if(NOT ${variable} OR NOT EXISTS "${${variable}}")
    message(FATAL_ERROR "${name} not found (${variable}=${${variable}}), which ${purpose}: "
                        "install the Debian package ${package} (apt-get install ${package})")
  endif()
endfunction()
