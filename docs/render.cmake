# Regenerates docs/pictures/: every drawing program in DRAW ("|"-separated) writes its .dot
# files into PICTURES, then DOT renders each one to an .svg beside it. The old pictures go
# first, so a step that is gone leaves no file behind. Any warning of dot fails the run: it
# means a picture that did not lay out as meant.
file(MAKE_DIRECTORY "${PICTURES}")
file(GLOB old "${PICTURES}/*.dot" "${PICTURES}/*.svg")
if(old)
  file(REMOVE ${old})
endif()

string(REPLACE "|" ";" programs "${DRAW}")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${program}" "${PICTURES}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} failed (${status})")
  endif()
endforeach()

file(GLOB dots "${PICTURES}/*.dot")
list(SORT dots)
foreach(dot IN LISTS dots)
  string(REGEX REPLACE "\\.dot$" ".svg" svg "${dot}")
  execute_process(COMMAND "${DOT}" -Tsvg "${dot}" -o "${svg}" RESULT_VARIABLE status
                  ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "dot on ${dot} (${status}):\n${warnings}")
  endif()
endforeach()
list(LENGTH dots count)
message(STATUS "${count} pictures in ${PICTURES}")
