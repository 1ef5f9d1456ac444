# add_guide_tests(<document>...): the CTest tests guides.<document> (label guides), for each
# <document> and each page docs/*.md, which run the commands the document shows and compare the output it shows (testing/guides.py says how a
# block is marked), and guides.runner, the runner's own tests; and the facts the guides state,
# held to where they come from (testing/docs_check.py): guides.layout_map (CONTRIBUTING.md's
# map against the tree), guides.npm_packages (the README's list against web/package.json),
# guides.versions (web/package.json against project(VERSION)) and guides.docs_check, that
# check's own tests. Native builds only: the commands run the build's programs.

function(add_guide_tests)
  if(NOT BUILD_TESTING OR NOT PYTHON_TESTS_ENABLED OR NOT NATIVE_TESTS_ENABLED)
    return()
  endif()
  # docs/checker.md's worked example of the checker: datecalc as a learner who ends the prompt
  # with std::endl writes it. Kept out of project_options and compile_commands.json like the
  # checker's learners: it is no part of what is shipped.
  set(dir "${PROJECT_BINARY_DIR}/guides")
  set(prompt [[out << "Bitte gebe ein Datum ein (dd-mm-yyyy): ";]])
  set(with_endl [[out << "Bitte gebe ein Datum ein (dd-mm-yyyy): " << std::endl;]])
  file(READ "${PROJECT_SOURCE_DIR}/datecalc/Kalender.cpp" source)
  string(FIND "${source}" "${prompt}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "datecalc/Kalender.cpp: no line ${prompt} for the worked example "
                        "of docs/checker.md")
  endif()
  string(REPLACE "${prompt}" "${with_endl}" source "${source}")
  string(REPLACE [[#include "Kalender.h"]] [[#include "datecalc/Kalender.h"]] source "${source}")
  file(CONFIGURE OUTPUT "${dir}/Kalender_endl.cpp" CONTENT "${source}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                         "${PROJECT_SOURCE_DIR}/datecalc/Kalender.cpp")
  add_executable(guides_datecalc_endl "${dir}/Kalender_endl.cpp"
                 "${PROJECT_SOURCE_DIR}/datecalc/KalenderMain.cpp"
                 "${PROJECT_SOURCE_DIR}/datecalc/Strukturen.cpp"
                 "${PROJECT_SOURCE_DIR}/datecalc/Variablen.cpp")
  target_include_directories(guides_datecalc_endl PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(guides_datecalc_endl PRIVATE lernprogramme::output_check)
  set_target_properties(guides_datecalc_endl PROPERTIES OUTPUT_NAME datecalc
                        RUNTIME_OUTPUT_DIRECTORY "${dir}/learner" EXPORT_COMPILE_COMMANDS OFF)

  set(runner "${PROJECT_SOURCE_DIR}/testing/guides.py")
  # The reference pages of docs/ too, whichever there are.
  file(GLOB pages RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/*.md")
  foreach(document IN LISTS ARGN pages)
    add_test(NAME guides.${document}
             COMMAND Python3::Interpreter "${runner}" --build "${PROJECT_BINARY_DIR}"
                     --version ${PROJECT_VERSION} ${document})
    set_tests_properties(guides.${document} PROPERTIES LABELS guides TIMEOUT 300)
  endforeach()
  add_test(NAME guides.runner COMMAND Python3::Interpreter -m unittest -v guides_test
           WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/testing")
  set_tests_properties(guides.runner PROPERTIES LABELS guides TIMEOUT 120)

  set(check "${PROJECT_SOURCE_DIR}/testing/docs_check.py")
  add_test(NAME guides.layout_map
           COMMAND Python3::Interpreter "${check}" --build "${PROJECT_BINARY_DIR}" layout)
  add_test(NAME guides.npm_packages COMMAND Python3::Interpreter "${check}" npm)
  add_test(NAME guides.versions
           COMMAND Python3::Interpreter "${check}" --version ${PROJECT_VERSION} versions)
  add_test(NAME guides.docs_check COMMAND Python3::Interpreter -m unittest -v test_docs_check
           WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/testing")
  set_tests_properties(guides.layout_map guides.npm_packages guides.versions guides.docs_check
                       PROPERTIES LABELS guides ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endfunction()
