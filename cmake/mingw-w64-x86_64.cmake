# Cross-builds confpatch.exe for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix), and runs the programs it builds under Wine.
#
#   cmake --preset windows      (or -D CMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_target x86_64-w64-mingw32)
# The posix flavour, whose libstdc++ has std::thread and the like. GoogleTest
# is a C and C++ project, so the C compiler is named too.
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

# Headers, libraries and packages come from the MinGW-w64 tree only, never
# from the host; the tools that run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# An installer copies confpatch.exe alone, so it must not need the compiler's
# libstdc++, libgcc or winpthread DLLs beside it: link them in. ld writes no
# link time into the PE header (it writes 0), so that the same sources give
# the same confpatch.exe; strip, which writes one again, takes
# SOURCE_DATE_EPOCH (see cmake/package_time.cmake).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Whatever runs a built program (CTest, GoogleTest's discovery) runs it under
# Wine, in a prefix of this build tree and never in the user's own ~/.wine, and
# without Wine's debug messages on standard error. The tests make the prefix.
find_program(WINE wine)
if(WINE)
  set(CONFPATCH_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${CONFPATCH_WINEPREFIX} WINEDEBUG=-all ${WINE})
endif()
