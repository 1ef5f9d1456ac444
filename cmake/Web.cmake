# The web build (the web preset, cmake/WasiToolchain.cmake): the programs as wasm32-wasi
# modules, their golden cases run under node, and the modules copied into the site. Nothing
# in a native build.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
  return()
endif()

find_program(NODE_EXECUTABLE node REQUIRED DOC "node, which runs the golden cases of the .wasm")
set(GOLDEN_WRAPPER "${NODE_EXECUTABLE}" --no-warnings "${PROJECT_SOURCE_DIR}/testing/wasi_run.mjs")

set(SITE_PROGRAMS_DIR "${PROJECT_BINARY_DIR}/site/programs")

# add_site_programs(): the target web_programs, part of ALL, which copies every program's
# .wasm to <build>/site/programs/. Called once all programs are added.
function(add_site_programs)
  get_property(programs GLOBAL PROPERTY PROGRAMS)
  get_property(picture_programs GLOBAL PROPERTY PICTURE_PROGRAMS)
  set(copies)
  foreach(program IN LISTS programs picture_programs)
    set(copy "${SITE_PROGRAMS_DIR}/${program}.wasm")
    add_custom_command(OUTPUT "${copy}"
                       COMMAND "${CMAKE_COMMAND}" -E copy $<TARGET_FILE:${program}> "${copy}"
                       DEPENDS ${program} VERBATIM)
    list(APPEND copies "${copy}")
  endforeach()
  add_custom_target(web_programs ALL DEPENDS ${copies})
endfunction()

# What the picture programs write to descriptor 3, for a few sessions (testing/pictures_check.py).
if(PYTHON_TESTS_ENABLED)
  golden_wrapper_options(wrapper)
  add_test(NAME pictures.descriptor3
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/pictures_check.py"
                   ${wrapper} "${PROJECT_BINARY_DIR}/bin")
  set_tests_properties(pictures.descriptor3 PROPERTIES LABELS pictures)
  # A slow pipe on standard input and a full one on standard output, waited for as natively.
  add_test(NAME golden.wasi_pipes
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/wasi_pipes_check.py"
                   ${wrapper} "${PROJECT_BINARY_DIR}/bin")
  set_tests_properties(golden.wasi_pipes PROPERTIES LABELS golden)
endif()
