# Removes what `cmake --install` put in place, and nothing else: the uninstall target runs it as
#   DESTDIR=<same as for the install> cmake --build <build> --target uninstall
# or by hand: cmake -DBUILD_DIR=<build> -P cmake/Uninstall.cmake
#
# install_manifest.txt names the installed files without the DESTDIR they went under, so a
# manifest read on its own points at the real system. install_destination.txt, which the
# install writes beside it, says which DESTDIR and prefix the files went to. Before anything is
# removed, every check must pass: the DESTDIR given now is the one of the install, and every
# manifest entry is a plain absolute path inside the prefix. Then exactly the listed files go,
# and the folders named after the package once they are empty; the shared folders of the
# hierarchy (bin/, share/man/man1/, ...) stay, since other software may expect them.

cmake_minimum_required(VERSION 3.25)

if(NOT BUILD_DIR)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<build folder> -P Uninstall.cmake")
endif()
set(manifest "${BUILD_DIR}/install_manifest.txt")
set(record "${BUILD_DIR}/install_destination.txt")
set(package lernprogramme)

# Reads the DESTDIR and the prefix of the last install from its record into `destdir` and
# `prefix` in the caller's scope.
function(read_destination)
  if(NOT EXISTS "${manifest}" OR NOT EXISTS "${record}")
    message(FATAL_ERROR "Nothing to uninstall: ${BUILD_DIR} holds no install_manifest.txt or "
                        "install_destination.txt of an install")
  endif()
  file(READ "${record}" text)
  if(NOT text MATCHES "^DESTDIR=([^\n]*)\nprefix=([^\n]+)\n$")
    message(FATAL_ERROR "${record}: not a record of an install")
  endif()
  set(destdir "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(prefix "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# Fails unless `path` is absolute, has no "." or ".." steps and lies below `prefix`.
function(check_inside path)
  cmake_path(NORMAL_PATH path OUTPUT_VARIABLE normal)
  if(NOT IS_ABSOLUTE "${path}" OR NOT "${normal}" STREQUAL "${path}")
    message(FATAL_ERROR "Refused, nothing removed: ${path} in the manifest is no plain "
                        "absolute path")
  endif()
  cmake_path(IS_PREFIX prefix "${path}" NORMALIZE inside)
  if(NOT inside OR "${path}" STREQUAL "${prefix}")
    message(FATAL_ERROR "Refused, nothing removed: ${path} in the manifest lies outside "
                        "the install prefix ${prefix}")
  endif()
endfunction()

# Removes the folders named after the package above `path`, inner first, while they are empty.
function(remove_own_folders path)
  cmake_path(GET path PARENT_PATH folder)
  while(NOT "${folder}" STREQUAL "${prefix}")
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE below)
    if(NOT below MATCHES "(^|/)${package}(/|$)")
      break()
    endif()
    file(GLOB left LIST_DIRECTORIES true "${destdir}${folder}/*" "${destdir}${folder}/.*")
    if(left OR NOT IS_DIRECTORY "${destdir}${folder}")
      break()
    endif()
    message(STATUS "Removing folder ${destdir}${folder}")
    # rmdir removes an empty folder only, whatever may have arrived in it since the check.
    execute_process(COMMAND rmdir -- "${destdir}${folder}" COMMAND_ERROR_IS_FATAL ANY)
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endfunction()

read_destination()
if(NOT "$ENV{DESTDIR}" STREQUAL "${destdir}")
  message(FATAL_ERROR "Refused, nothing removed: the files were installed with "
                      "DESTDIR=\"${destdir}\", but DESTDIR is \"$ENV{DESTDIR}\" now")
endif()
cmake_path(NORMAL_PATH prefix)
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
  check_inside("${file}")
  if(IS_DIRECTORY "${destdir}${file}" AND NOT IS_SYMLINK "${destdir}${file}")
    message(FATAL_ERROR "Refused, nothing removed: ${destdir}${file} is a folder, not a file")
  endif()
endforeach()

foreach(file IN LISTS files)
  if(EXISTS "${destdir}${file}" OR IS_SYMLINK "${destdir}${file}")
    message(STATUS "Removing ${destdir}${file}")
    file(REMOVE "${destdir}${file}")
  else()
    message(STATUS "Already gone: ${destdir}${file}")
  endif()
endforeach()
foreach(file IN LISTS files)
  remove_own_folders("${file}")
endforeach()
file(REMOVE "${manifest}" "${record}")
