# Cross-compiles the programs to WebAssembly (wasm32-wasi) with clang-14 and Debian's wasi-libc
# and libc++ for wasm32, whose headers and libraries clang finds by the target alone. The web
# preset names this file; cmake/Platform/WASI.cmake tells CMake what a WASI program looks like.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")

# What Debian installs where clang-14 looks for it; a missing piece would only show as a
# failing compile or link much later.
set(wasi_packages clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32
                  libclang-rt-14-dev-wasm32)
foreach(needed /usr/include/wasm32-wasi/stdio.h /usr/lib/wasm32-wasi/libc++.a
               /usr/lib/wasm32-wasi/libc++abi.a)
  if(NOT EXISTS "${needed}")
    list(JOIN wasi_packages " " wasi_packages)
    message(FATAL_ERROR "The web build needs ${needed}: apt-get install ${wasi_packages}")
  endif()
endforeach()

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian's libc++abi for wasm32 cannot throw; the programs never do.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# clang-14 links with wasm-ld-14 (package lld-14) by itself. Stripped of the function names,
# which the page never shows and would only make every download larger.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--strip-all")

# A wasm module cannot run on the build machine: try_compile builds a library, not a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
