# Installation of the documents, the Debian package (cpack -G DEB) of the programs, which
# add_program() installs to bin/ with their manual pages, and the source archive
# (cpack --config CPackSourceConfig.cmake, the package_source target).

include("${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake")

# Debian keeps a package's documents under its own name, in lower case like the package.
set(PACKAGE_NAME lernprogramme)
set(PACKAGE_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE_NAME}")
# A placeholder: the project has no mail domain, and .invalid is reserved for names that
# never resolve, so no mail can reach a stranger.
set(PACKAGE_MAINTAINER "Lernprogramme maintainers <maintainers@lernprogramme.invalid>")
set(packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(generated_dir "${PROJECT_BINARY_DIR}/packaging")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE"
                                                                "${PROJECT_SOURCE_DIR}/CHANGELOG.md")

install(FILES README.md DESTINATION "${PACKAGE_DOC_DIR}")
# The reference the README links to, beside it as in the tree.
install(FILES docs/programs.md docs/web.md docs/checker.md docs/grading.md
        DESTINATION "${PACKAGE_DOC_DIR}/docs")

# The changelog in Debian's form, made from CHANGELOG.md; its newest release must be this one.
debian_changelog("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${generated_dir}/changelog"
                 ${PACKAGE_NAME} "${PACKAGE_MAINTAINER}" changelog_version changelog_epoch)
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The newest release in CHANGELOG.md is ${changelog_version}, "
                      "but the project's version is ${PROJECT_VERSION}")
endif()
# cpack only moves a file's time back to SOURCE_DATE_EPOCH, never forward: a release dated
# later than its build keeps the build's times, which differ from one build to the next.
string(TIMESTAMP now "%s" UTC)
if(changelog_epoch GREATER now)
  message(WARNING "CHANGELOG.md dates ${changelog_version} after now: until then a package built "
                  "from this tree carries the time of its build, not that of the release")
endif()
add_gzipped_file(debian_changelog "${generated_dir}/changelog" "${generated_dir}/changelog.gz")
if(BUILD_TESTING)
  add_test(NAME packaging.changelog
           COMMAND "${CMAKE_COMMAND}" "-DWORK_DIR=${generated_dir}/changelog-test"
                   -P "${CMAKE_CURRENT_LIST_DIR}/tests/ChangelogTest.cmake")
  set_tests_properties(packaging.changelog PROPERTIES LABELS packaging)
endif()
install(FILES "${generated_dir}/changelog.gz" DESTINATION "${PACKAGE_DOC_DIR}")

# The copyright file in Debian's machine-readable form, its licence text taken from LICENSE.
function(write_debian_copyright output)
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n+(Permission.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the permission notice")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  # Debian's form indents the text by one blank and marks an empty line with a full stop.
  string(REPLACE "\n" "\n " body " ${CMAKE_MATCH_2}")
  string(REPLACE "\n \n" "\n .\n" body "${body}")
  file(WRITE "${output}.new"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Lernprogramme\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "\n"
    "License: Expat\n"
    "${body}\n")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
endfunction()
write_debian_copyright("${generated_dir}/copyright")
install(FILES "${generated_dir}/copyright" DESTINATION "${PACKAGE_DOC_DIR}")

# The uninstall target (cmake/Uninstall.cmake) removes what the last plain cmake --install put
# in place. install_manifest.txt lists the files without their DESTDIR, so the install also
# records which DESTDIR and prefix it used; the uninstall removes nothing unless they match.
install(CODE "set(destination_record \"${PROJECT_BINARY_DIR}/install_destination.txt\")")
install(CODE [[
  if(NOT CMAKE_INSTALL_COMPONENT)
    file(WRITE "${destination_record}" "DESTDIR=$ENV{DESTDIR}\nprefix=${CMAKE_INSTALL_PREFIX}\n")
  endif()
]])
add_custom_target(
  uninstall
  COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
          -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Removing the files of the last cmake --install (same DESTDIR)"
  VERBATIM USES_TERMINAL)

# lintian's overrides belong in the Debian package only, not in a plain cmake --install.
install(FILES "${packaging_dir}/lintian-overrides" RENAME ${PACKAGE_NAME}
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lernprogramme")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The programs by name, as add_program added them, in lines short enough for Debian's control
# file; the prose before them names no count, so a new program changes nothing here.
get_property(programs GLOBAL PROPERTY PROGRAMS)
set(line "The programs:")
set(names)
foreach(program IN LISTS programs)
  string(LENGTH "${line} ${program}," width)
  if(width GREATER 72)
    string(APPEND names "${line}\n")
    set(line "${program}")
  else()
    string(APPEND line " ${program}")
  endif()
  string(APPEND line ",")
endforeach()
string(REGEX REPLACE ",$" "." line "${line}")
set(CPACK_PACKAGE_DESCRIPTION
    "Small German console programs, each a worked example of one idea, such as\n"
    "a sorted roster, a fixed-capacity stack with its own quicksort, linked\n"
    "containers of student records behind text menus, a weekday and leap-year\n"
    "calculator and number tables by recursion and by a loop.\n"
    "lernprogramme-check runs their test cases against anyone's own program\n"
    "and says what differs and why.\n"
    "${names}${line}")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PACKAGE_NAME})
set(CPACK_STRIP_FILES ON)
# Both components, the programs with their documents and the lintian overrides, in one package.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# Modes fixed rather than taken from the umask of whoever builds the package.
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebianPackageModes.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libstdc++, libc, ...) come from dpkg-shlibdeps, part of dpkg-dev;
# lernprogramme-check is a Python 3 script.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS python3)
# The checker runs each program in a sandbox of bubblewrap where it can have one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bubblewrap)

# Reproducible packages: cpack stamps every file and archive member with SOURCE_DATE_EPOCH
# when it is set. Unless the caller sets it, it is the newest release's date in CHANGELOG.md,
# which a git checkout and the source archive share.
set(CPACK_PROJECT_CONFIG_FILE "${generated_dir}/CPackProjectConfig.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}.new"
  "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")\n"
  "  set(ENV{SOURCE_DATE_EPOCH} ${changelog_epoch})\n"
  "endif()\n")
file(COPY_FILE "${CPACK_PROJECT_CONFIG_FILE}.new" "${CPACK_PROJECT_CONFIG_FILE}" ONLY_IF_DIFFERENT)
file(REMOVE "${CPACK_PROJECT_CONFIG_FILE}.new")

# The source archive: the tree as git tracks it, in one folder lernprogramme-<version>/.
# Everything .gitignore keeps out of git stays out of it too; CI compares it with git ls-files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${PACKAGE_NAME}-${PROJECT_VERSION}")
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" source_root "${PROJECT_SOURCE_DIR}")
set(ignored
    "^${source_root}/\\.git(/|$)"
    "^${source_root}/(build|build-[^/]*|out|\\.cache)/"
    "/compile_commands\\.json$"
    "\\.swp$"
    "/__pycache__/")
# cpack reads the patterns back from CPackSourceConfig.cmake, which costs one level of
# backslashes.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${ignored}")

# A plain `cpack` in the build folder builds the Debian package too.
set(CPACK_GENERATOR DEB)

include(CPack)
