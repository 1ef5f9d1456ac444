# Regenerates docs/pictures/: every drawing program in DRAW ("|"-separated) writes its .dot
# files into PICTURES, then DOT renders each one to an .svg beside it, and so each .dot of KEPT
# ("|"-separated), the pictures written by hand. The old .dot files of PICTURES go first, so a
# step that is gone leaves no file behind. Any warning of dot fails the run: it means a picture
# that did not lay out as meant.
#
# dot does not always lay out the same graph to the same bytes: the same version may route an
# edge a hundredth of a point differently from one run to the next, and another version lays it
# out anew. So each .svg records the SHA-256 of the .dot it was drawn from, and an .svg whose
# record matches its .dot is kept as it is. A changed drawing is rendered again; an unchanged
# one leaves the tree clean on any machine. Delete an .svg to have it rendered anew.
file(MAKE_DIRECTORY "${PICTURES}")
file(GLOB old_dots "${PICTURES}/*.dot")
if(old_dots)
  file(REMOVE ${old_dots})
endif()

string(REPLACE "|" ";" programs "${DRAW}")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${program}" "${PICTURES}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} failed (${status})")
  endif()
endforeach()

# The line each .svg carries after Graphviz's own header comment.
function(drawn_from_line dot out)
  get_filename_component(name "${dot}" NAME)
  file(SHA256 "${dot}" digest)
  set(${out} "<!-- Drawn from ${name}, SHA-256 ${digest} -->\n" PARENT_SCOPE)
endfunction()

function(render dot svg line)
  execute_process(COMMAND "${DOT}" -Tsvg "${dot}" OUTPUT_VARIABLE drawing
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "dot on ${dot} (${status}):\n${warnings}")
  endif()
  string(FIND "${drawing}" "-->\n" header_end)
  if(header_end EQUAL -1)
    message(FATAL_ERROR "dot on ${dot}: no header comment in its SVG")
  endif()
  math(EXPR header_end "${header_end} + 4")
  string(SUBSTRING "${drawing}" 0 ${header_end} header)
  string(SUBSTRING "${drawing}" ${header_end} -1 body)
  file(WRITE "${svg}" "${header}${line}${body}")
endfunction()

file(GLOB dots "${PICTURES}/*.dot")
list(SORT dots)
string(REPLACE "|" ";" kept "${KEPT}")
list(APPEND dots ${kept})
set(rendered 0)
foreach(dot IN LISTS dots)
  string(REGEX REPLACE "\\.dot$" ".svg" svg "${dot}")
  drawn_from_line("${dot}" line)
  set(current "")
  if(EXISTS "${svg}")
    file(READ "${svg}" current)
  endif()
  string(FIND "${current}" "${line}" found)
  if(found EQUAL -1)
    render("${dot}" "${svg}" "${line}")
    math(EXPR rendered "${rendered} + 1")
  endif()
endforeach()

# An .svg whose drawing is gone goes with it.
file(GLOB svgs "${PICTURES}/*.svg")
foreach(svg IN LISTS svgs)
  string(REGEX REPLACE "\\.svg$" ".dot" dot "${svg}")
  if(NOT EXISTS "${dot}")
    file(REMOVE "${svg}")
  endif()
endforeach()

list(LENGTH dots count)
message(STATUS "${count} pictures (in ${PICTURES} and KEPT), ${rendered} of them rendered anew")
