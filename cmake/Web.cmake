# The web build (the web preset, cmake/WasiToolchain.cmake): the programs as wasm32-wasi
# modules, their golden cases run under node, and the modules copied into the site. Nothing
# in a native build.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
  return()
endif()

find_program(NODE_EXECUTABLE node REQUIRED DOC "node, which runs the golden cases of the .wasm")
# The golden cases run through the page's own host: web/host/run.mjs, copied by web/ beside the
# npm packages it imports, with the page's src/run/wasi_host.js.
set(WEB_NPM_DIR "${PROJECT_BINARY_DIR}/npm")
set(WEB_HOST "${WEB_NPM_DIR}/host/run.mjs")
set(GOLDEN_WRAPPER "${NODE_EXECUTABLE}" --no-warnings "${WEB_HOST}")

set(SITE_PROGRAMS_DIR "${PROJECT_BINARY_DIR}/site/programs")

# json_string(<text> <variable>): <text> as a JSON string, quotes included. UTF-8 passes as it
# is; the characters JSON must escape are escaped.
function(json_string text variable)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${variable} "\"${text}\"" PARENT_SCOPE)
endfunction()

# as_json_array(<variable> <items>...): the items as a JSON array of strings.
function(as_json_array variable)
  set(items)
  foreach(item IN LISTS ARGN)
    json_string("${item}" item)
    list(APPEND items "${item}")
  endforeach()
  list(JOIN items ", " items)
  set(${variable} "[${items}]" PARENT_SCOPE)
endfunction()

# add_site_programs(): the target web_programs, part of ALL, which copies the .wasm the page
# runs of each program to <build>/site/programs/ (<program>_pictures.wasm where the program
# draws pictures, else <program>.wasm; the plain twin of a picture program stays in bin/ for
# its golden cases) and the files each one's READ_FIRST names to <build>/site/src/<path from
# the root>; <build>/site/programs.json, the page's list of the programs in the order they
# were added (see add_program); and <build>/site/site.json, what the page says of itself (the
# project's version). Called once all programs and picture programs are added.
function(add_site_programs)
  get_property(programs GLOBAL PROPERTY PROGRAMS)
  set(copies)
  set(json "[]")
  set(index 0)
  foreach(program IN LISTS programs)
    get_target_property(title ${program} PROGRAM_TITLE)
    get_target_property(draws ${program} PROGRAM_PICTURES)
    get_target_property(read_first ${program} PROGRAM_READ_FIRST)
    get_target_property(about_file ${program} PROGRAM_ABOUT)
    get_target_property(editable ${program} PROGRAM_EDITABLE)
    set(module ${program})
    set(pictures false)
    if(draws)
      set(module ${program}_pictures)
      set(pictures true)
      if(NOT TARGET ${module})
        message(FATAL_ERROR "${program} draws pictures, but pictures/ builds no ${module}")
      endif()
    endif()
    set(copy "${SITE_PROGRAMS_DIR}/${module}.wasm")
    add_custom_command(OUTPUT "${copy}"
                       COMMAND "${CMAKE_COMMAND}" -E copy $<TARGET_FILE:${module}> "${copy}"
                       DEPENDS ${module} VERBATIM)
    list(APPEND copies "${copy}")
    set(shown ${read_first} ${editable})
    list(REMOVE_DUPLICATES shown)
    foreach(path IN LISTS shown)
      set(copy "${PROJECT_BINARY_DIR}/site/src/${path}")
      add_custom_command(OUTPUT "${copy}"
                         COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/${path}" "${copy}"
                         DEPENDS "${PROJECT_SOURCE_DIR}/${path}" VERBATIM)
      list(APPEND copies "${copy}")
    endforeach()
    file(READ "${about_file}" about)
    string(STRIP "${about}" about)
    set(name "${program}")
    string(JSON json SET "${json}" ${index} "{}")
    foreach(field IN ITEMS name title module about)
      json_string("${${field}}" value)
      string(JSON json SET "${json}" ${index} ${field} "${value}")
    endforeach()
    string(JSON json SET "${json}" ${index} pictures ${pictures})
    as_json_array(sources ${read_first})
    as_json_array(editable ${editable})
    string(JSON json SET "${json}" ${index} sources "${sources}")
    string(JSON json SET "${json}" ${index} editable "${editable}")
    math(EXPR index "${index} + 1")
  endforeach()
  # Written where it changed only, so that what depends on it is not rebuilt for nothing.
  site_file(programs.json "${json}")
  json_string("${PROJECT_VERSION}" version)
  string(JSON site SET "{}" version "${version}")
  site_file(site.json "${site}")
  set_property(GLOBAL PROPERTY SITE_PROGRAMS ${copies})
  add_custom_target(web_programs ALL DEPENDS ${copies})
endfunction()

# site_file(<name> <json>): <json> with a line end as <build>/site/<name>, rewritten only when
# it changed.
function(site_file name json)
  file(WRITE "${PROJECT_BINARY_DIR}/${name}.new" "${json}\n")
  configure_file("${PROJECT_BINARY_DIR}/${name}.new" "${PROJECT_BINARY_DIR}/site/${name}" COPYONLY)
endfunction()

# What the picture programs write to descriptor 3, for a few sessions (testing/pictures_check.py).
if(PYTHON_TESTS_ENABLED)
  golden_wrapper_options(wrapper)
  add_test(NAME pictures.descriptor3
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/pictures_check.py"
                   ${wrapper} "${PROJECT_BINARY_DIR}/bin")
  set_tests_properties(pictures.descriptor3 PROPERTIES LABELS pictures)
  # The page's list of the programs, against the build's programs and the sources.
  add_test(NAME site.programs_json
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/site_programs_check.py"
                   "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(site.programs_json PROPERTIES LABELS site
                       ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
  # A slow pipe on standard input and a full one on standard output, waited for as natively.
  add_test(NAME golden.wasi_pipes
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/wasi_pipes_check.py"
                   ${wrapper} "${PROJECT_BINARY_DIR}/bin")
  set_tests_properties(golden.wasi_pipes PROPERTIES LABELS golden)
endif()
