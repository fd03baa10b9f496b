# The release packages: confpatch-x.y.z-win64.zip from a Windows build and
# confpatch-x.y.z-Linux.tar.gz from a native one, each holding bin/, the
# README and what it links to, with a .sha256 file beside it. `cmake
# --workflow --preset release` makes both (see CMakePresets.json): CPack makes
# each in the folder of unfinished packages, and the workflow's last step
# moves both into the release folder, so that a run that fails leaves no
# package there.

if(WIN32)
  # An installer author unpacks the zip and finds the README beside bin/.
  set(readme_dir .)
  set(CPACK_GENERATOR ZIP)
else()
  include(GNUInstallDirs)
  set(readme_dir ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR TGZ)
endif()
# The README links to the pages of doc/ and to the sample installers, so they
# lie beside it as in the source tree, and each of its links leads somewhere.
install(FILES README.md DESTINATION ${readme_dir})
install(DIRECTORY doc/ DESTINATION ${readme_dir}/doc FILES_MATCHING PATTERN "*.md")
install(DIRECTORY examples/installers/ DESTINATION ${readme_dir}/examples/installers
  PATTERN ".*" EXCLUDE)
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
# Where CPack makes the packages and their .sha256 files. The release preset
# names a folder that is not the release folder, and passes it on to the
# Windows build tree below.
set(CONFPATCH_UNFINISHED_DIR "" CACHE PATH
  "Where CPack makes the packages before they are finished (empty: in the build tree)")
if(CONFPATCH_UNFINISHED_DIR)
  set(CPACK_PACKAGE_DIRECTORY ${CONFPATCH_UNFINISHED_DIR})
endif()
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
      -D CONFPATCH_UNFINISHED_DIR=${CONFPATCH_UNFINISHED_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
  )
endif()

# The release folder gets the packages only when both are made: the target
# finish_release, the release workflow's last step, moves them and their
# .sha256 files there from CONFPATCH_UNFINISHED_DIR (cmake/finish_release.cmake).
# A run that fails before it leaves nothing in the release folder, and
# configuring the release tree removes the packages of an earlier run from
# both folders, so that none of them can pass for this run's.
set(CONFPATCH_RELEASE_DIR "" CACHE PATH
  "Where finish_release puts the finished packages (empty: no such target)")
if(CONFPATCH_RELEASE_DIR)
  if(NOT CONFPATCH_UNFINISHED_DIR OR NOT CONFPATCH_WINDOWS_RELEASE_DIR)
    message(FATAL_ERROR "CONFPATCH_RELEASE_DIR needs CONFPATCH_UNFINISHED_DIR and "
      "CONFPATCH_WINDOWS_RELEASE_DIR: configure the release with cmake --preset release")
  endif()
  set(earlier)
  foreach(folder IN ITEMS ${CONFPATCH_RELEASE_DIR} ${CONFPATCH_UNFINISHED_DIR})
    foreach(pattern IN ITEMS *.tar.gz *.zip *.sha256 *.partial)
      file(GLOB found LIST_DIRECTORIES false ${folder}/${PROJECT_NAME}-${pattern})
      list(APPEND earlier ${found})
    endforeach()
  endforeach()
  if(earlier)
    file(REMOVE ${earlier})
  endif()
  add_custom_target(finish_release
    COMMAND ${CMAKE_COMMAND}
      -D FROM=${CONFPATCH_UNFINISHED_DIR}
      -D TO=${CONFPATCH_RELEASE_DIR}
      "-D PACKAGES=${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}.tar.gz;${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-win64.zip"
      -P ${CMAKE_CURRENT_LIST_DIR}/finish_release.cmake
    VERBATIM)
endif()
