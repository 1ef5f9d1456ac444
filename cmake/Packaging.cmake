# Installation of the documentation and the Debian package (cpack -G DEB) of the programs,
# which add_program() installs to bin/.

# Debian keeps a package's documents under its own name, in lower case like the package.
set(PACKAGE_NAME lernprogramme)
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE_NAME}")

set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lernprogramme")
set(CPACK_PACKAGE_CONTACT "Lernprogramme maintainers <lernprogramme@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Eight small German console programs, each a worked example of one idea:\n"
    "a sorted roster, a fixed-capacity stack with its own quicksort, a linked\n"
    "stack and a doubly linked list of student records behind text menus, a\n"
    "weekday and leap-year calculator, and three number tables (Fibonacci by\n"
    "recursion and by a loop, factorials).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libstdc++, libc, ...) come from dpkg-shlibdeps, part of dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# A plain `cpack` in the build folder builds the Debian package too.
set(CPACK_GENERATOR DEB)

include(CPack)
