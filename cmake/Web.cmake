# The web build (the web preset, cmake/WasiToolchain.cmake): the programs as wasm32-wasi
# modules, their golden cases run under node, and the modules copied into the site. Nothing
# in a native build.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
  return()
endif()

find_program(NODE_EXECUTABLE node REQUIRED DOC "node, which runs the golden cases of the .wasm")
# The golden cases run through the page's own host: web/host/run.mjs, copied by web/ beside the
# npm packages it imports, with the page's src/wasi_host.js.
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
# the root>; and <build>/site/programs.json, the page's list of the programs in the order they
# were added (see add_program). Called once all programs and picture programs are added.
function(add_site_programs)
  get_property(programs GLOBAL PROPERTY PROGRAMS)
  get_property(picture_programs GLOBAL PROPERTY PICTURE_PROGRAMS)
  set(copies)
  set(run)
  foreach(program IN LISTS programs)
    if("${program}_pictures" IN_LIST picture_programs)
      list(APPEND run "${program}_pictures")
    else()
      list(APPEND run "${program}")
    endif()
  endforeach()
  foreach(program IN LISTS run)
    set(copy "${SITE_PROGRAMS_DIR}/${program}.wasm")
    add_custom_command(OUTPUT "${copy}"
                       COMMAND "${CMAKE_COMMAND}" -E copy $<TARGET_FILE:${program}> "${copy}"
                       DEPENDS ${program} VERBATIM)
    list(APPEND copies "${copy}")
  endforeach()
  # Built as one string, not a list: a text may hold a semicolon.
  set(json "[")
  set(separator "")
  foreach(program IN LISTS programs)
    get_target_property(title ${program} PROGRAM_TITLE)
    get_target_property(draws ${program} PROGRAM_PICTURES)
    get_target_property(read_first ${program} PROGRAM_READ_FIRST)
    get_target_property(about_file ${program} PROGRAM_ABOUT)
    set(module ${program})
    if(draws)
      set(module ${program}_pictures)
      if(NOT TARGET ${module})
        message(FATAL_ERROR "${program} draws pictures, but pictures/ builds no ${module}")
      endif()
    endif()
    get_target_property(editable ${program} PROGRAM_EDITABLE)
    set(shown ${read_first} ${editable})
    list(REMOVE_DUPLICATES shown)
    foreach(path IN LISTS shown)
      set(copy "${PROJECT_BINARY_DIR}/site/src/${path}")
      add_custom_command(OUTPUT "${copy}"
                         COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/${path}" "${copy}"
                         DEPENDS "${PROJECT_SOURCE_DIR}/${path}" VERBATIM)
      list(APPEND copies "${copy}")
    endforeach()
    as_json_array(sources ${read_first})
    as_json_array(editable ${editable})
    file(READ "${about_file}" about)
    string(STRIP "${about}" about)
    json_string("${program}" name)
    json_string("${title}" title)
    json_string("${module}" module)
    json_string("${about}" about)
    set(pictures false)
    if(draws)
      set(pictures true)
    endif()
    string(APPEND json "${separator}{\"name\": ${name},\n  \"title\": ${title},\n  "
           "\"module\": ${module},\n  \"pictures\": ${pictures},\n  "
           "\"sources\": ${sources},\n  \"editable\": ${editable},\n  \"about\": ${about}}")
    set(separator ",\n ")
  endforeach()
  # Written where it changed only, so that what depends on it is not rebuilt for nothing.
  file(WRITE "${PROJECT_BINARY_DIR}/programs.json.new" "${json}]\n")
  configure_file("${PROJECT_BINARY_DIR}/programs.json.new" "${PROJECT_BINARY_DIR}/site/programs.json"
                 COPYONLY)
  set_property(GLOBAL PROPERTY SITE_PROGRAMS ${copies})
  add_custom_target(web_programs ALL DEPENDS ${copies})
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
