# Included before project(): a compiler that a preset names (clang++ in the clang and fuzz
# presets) and that is not installed would stop project() with CMake's generic words; this
# names the Debian package instead. A full path is taken as it is.
if(NOT CMAKE_CXX_COMPILER)
  return()
endif()
get_filename_component(compiler_name "${CMAKE_CXX_COMPILER}" NAME)
if(compiler_name MATCHES "^clang")
  set(compiler_package clang)
else()
  set(compiler_package g++)
endif()
if(IS_ABSOLUTE "${CMAKE_CXX_COMPILER}")
  set(compiler_path "${CMAKE_CXX_COMPILER}")
else()
  find_program(compiler_path "${CMAKE_CXX_COMPILER}" NO_CACHE)
endif()
if(NOT compiler_path OR NOT EXISTS "${compiler_path}")
  message(FATAL_ERROR "The C++ compiler ${CMAKE_CXX_COMPILER} was not found: install the Debian "
                      "package ${compiler_package} (apt-get install ${compiler_package})")
endif()
