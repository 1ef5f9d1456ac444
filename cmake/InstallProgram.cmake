# install_program(<name>): installs program <name> to bin/ together with its manual pages,
# <name>.1 (English, the default) and <name>.de.1 (German) beside the calling CMakeLists.txt,
# gzipped into share/man/man1 and share/man/de/man1. A program without both pages stops the
# configure step, so no program can be installed without its manual.

find_program(GZIP_EXECUTABLE gzip REQUIRED)

function(install_program name)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack, cmake --install --strip) also drops the compiler's version
  # notes, which no one needs at run time.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${name}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  install_man_page(${name} en)
  install_man_page(${name} de)
endfunction()

# install_man_page(<program> <language>): gzips the calling folder's page of <program> in
# <language> at build time, its SEE ALSO list completed with the other programs (ManPage.cmake),
# and installs it as <program>.1.gz where man looks for that language. English is the default
# page: <program>.1 in man1/; any other is <program>.<language>.1 in <language>/man1/. The
# build keeps the same layout in <build>/man, so man -M <build>/man finds the pages before an
# install.
function(install_man_page program language)
  if(language STREQUAL "en")
    set(page "${program}.1")
    set(destination "${CMAKE_INSTALL_MANDIR}/man1")
    set(built "${PROJECT_BINARY_DIR}/man/man1")
  else()
    set(page "${program}.${language}.1")
    set(destination "${CMAKE_INSTALL_MANDIR}/${language}/man1")
    set(built "${PROJECT_BINARY_DIR}/man/${language}/man1")
  endif()
  set(source "${CMAKE_CURRENT_SOURCE_DIR}/${page}")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${program} has no manual page ${source}")
  endif()
  # The header names the release the page documents; a release changes every page's.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  file(STRINGS "${source}" header LIMIT_COUNT 1)
  if(NOT header MATCHES "^\\.TH [^ ]+ 1 [0-9-]+ \"${PROJECT_NAME} ${PROJECT_VERSION}\" ")
    message(FATAL_ERROR "${source}: the first line is not .TH ... \"${PROJECT_NAME} "
                        "${PROJECT_VERSION}\" ..., the project's version: ${header}")
  endif()
  set(gzipped "${built}/${program}.1.gz")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ManPage.cmake")
  set(programs "${PROJECT_BINARY_DIR}/programs.txt")
  add_custom_command(
    OUTPUT "${gzipped}"
    COMMAND "${CMAKE_COMMAND}" -DGZIP=${GZIP_EXECUTABLE} -DPAGE=${source} -DPROGRAMS=${programs}
            -DSELF=${program} -DOUTPUT=${gzipped} -P "${script}"
    DEPENDS "${source}" "${programs}" "${script}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Gzip.cmake"
    COMMENT "Writing ${gzipped}"
    VERBATIM)
  add_custom_target(${program}_man_${language} ALL DEPENDS "${gzipped}")
  add_dependencies(programs ${program}_man_${language})
  set_property(GLOBAL APPEND PROPERTY MAN_PAGES "${source}|${gzipped}")
  install(FILES "${gzipped}" DESTINATION "${destination}")
endfunction()

# add_gzipped_file(<target> <source> <output.gz>): target <target>, part of every build and of
# the target programs, makes <output.gz> from <source> with gzip -9n.
function(add_gzipped_file target source output)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DGZIP=${GZIP_EXECUTABLE} -DSOURCE=${source} -DOUTPUT=${output}
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Gzip.cmake"
    DEPENDS "${source}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Gzip.cmake"
    COMMENT "Compressing ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
  add_dependencies(programs ${target})
endfunction()

# add_man_page_tests(): <build>/man-pages.txt, every manual page of the build (its source and
# the page built from it, a tab between, one page a line), and the tests man.pages, which
# renders each built page at a narrow width and holds its quoted texts and SEE ALSO list to the
# source (testing/man_pages_check.py), and man.check_finds_faults, the tests of that check and
# of ManPage.cmake.
function(add_man_page_tests)
  get_property(pages GLOBAL PROPERTY MAN_PAGES)
  list(TRANSFORM pages REPLACE "\\|" "\t")
  list(JOIN pages "\n" lines)
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/man-pages.txt" CONTENT "${lines}\n")
  if(NOT BUILD_TESTING OR NOT PYTHON_TESTS_ENABLED OR NOT NATIVE_TESTS_ENABLED)
    return()
  endif()
  find_program(MAN_EXECUTABLE man DOC "man, which renders the manual pages' tests")
  if(NOT MAN_EXECUTABLE)
    if(REQUIRE_TEST_TOOLS)
      message(FATAL_ERROR "The tests need man: apt-get install man-db")
    endif()
    message(NOTICE "Tests left out, not found: man (Debian package man-db), for the manual pages")
    return()
  endif()
  add_test(NAME man.pages
           COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/man_pages_check.py"
                   --build "${PROJECT_BINARY_DIR}")
  add_test(NAME man.check_finds_faults
           COMMAND Python3::Interpreter -m unittest -v test_man_pages_check
           WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/testing")
  set_tests_properties(man.pages man.check_finds_faults PROPERTIES LABELS man ENVIRONMENT
                       "PYTHONDONTWRITEBYTECODE=1;CMAKE_COMMAND=${CMAKE_COMMAND}")
endfunction()
