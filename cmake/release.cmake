# The release packages: confpatch-x.y.z-win64.zip from a Windows build and
# confpatch-x.y.z-Linux.tar.gz from a native one, each holding bin/ and the
# README, with a .sha256 file beside it. `cmake --workflow --preset release`
# makes both (see CMakePresets.json).

if(WIN32)
  # An installer author unpacks the zip and finds the README beside bin/.
  install(FILES README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  include(GNUInstallDirs)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The static MinGW-w64 runtime brings its debugging information along: strip it.
set(CPACK_STRIP_FILES ON)

# The same commit gives the same packages, byte for byte: CPack takes the time
# of the packages from SOURCE_DATE_EPOCH or the last commit
# (cmake/package_time.cmake), and writes the archives again with everything
# else fixed too (cmake/repack.cmake). CPack passes on only CPACK_ variables.
find_package(Git QUIET)
set(CPACK_CONFPATCH_GIT "${GIT_EXECUTABLE}")
set(CPACK_CONFPATCH_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack.cmake)
# CPack names the packages confpatch-VERSION-SYSTEM, where SYSTEM is win64 for
# the Windows build and Linux for the native one.
include(CPack)

# The release build tree also cross-builds confpatch.exe, in a build tree of
# its own, so that one workflow makes both packages. It builds no tests, so
# it needs no Wine.
set(CONFPATCH_WINDOWS_RELEASE_DIR "" CACHE PATH
  "Where to cross-build confpatch.exe for the Windows package (empty: don't)")
if(CONFPATCH_WINDOWS_RELEASE_DIR)
  include(ExternalProject)
  ExternalProject_Add(confpatch_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CONFPATCH_WINDOWS_RELEASE_DIR}
    CMAKE_ARGS
      -D CMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
      -D CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -D CMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
      -D BUILD_TESTING=OFF
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
  )
endif()
