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

# add_site_programs(): the target web_programs, part of ALL, which copies the .wasm the page
# runs of each program to <build>/site/programs/: <program>_pictures.wasm where the program
# draws pictures, else <program>.wasm. The plain twin of a picture program stays in bin/ for
# its golden cases. Called once all programs are added.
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
  set_property(GLOBAL PROPERTY SITE_PROGRAMS ${copies})
  add_custom_target(web_programs ALL DEPENDS ${copies})
endfunction()

# What the picture programs write to descriptor 3, for a few sessions (testing/pictures_check.py).
if(PYTHON_TESTS_ENABLED)
  list(JOIN GOLDEN_WRAPPER " " wrapper)
  add_test(NAME pictures.descriptor3
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/pictures_check.py"
                   "--wrapper=${wrapper}" "${PROJECT_BINARY_DIR}/bin")
  set_tests_properties(pictures.descriptor3 PROPERTIES LABELS pictures)
  # A slow pipe on standard input and a full one on standard output, waited for as natively.
  add_test(NAME golden.wasi_pipes
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/wasi_pipes_check.py"
                   "--wrapper=${wrapper}" "${PROJECT_BINARY_DIR}/bin")
  set_tests_properties(golden.wasi_pipes PROPERTIES LABELS golden)
endif()
