# expat, the XML parser that the checks of a result read it with, as the
# imported library confpatch_expat. It is linked statically everywhere, so that
# the program needs nothing beside it that it did not need before.
#
# Native: Debian's libexpat1-dev, whose libexpat.a is linked.
#
# Windows: built here with the cross compiler from Debian's source package
# expat, fetched with `apt-get source`, at the very version of the installed
# libexpat1-dev, so that both builds carry the same Debian patches. Pinned is
# what stays the same across Debian's revisions: the upstream version, which
# the installed package must have, and the SHA-256 of the .orig tarball. apt
# checks the rest of the source package (the Debian revision's patches)
# against the archive's signed index, and dpkg-source applies the patches.
# Fetching needs a deb-src entry for the archive that libexpat1-dev comes from
# (.ci/run adds one), that archive still carrying the installed revision, and
# dpkg-dev. expat is built with its own CMake files, as a static library,
# without its tools, examples and tests.

if(CMAKE_CROSSCOMPILING AND WIN32)
  set(CONFPATCH_EXPAT_UPSTREAM_VERSION 2.5.0)
  set(CONFPATCH_EXPAT_ORIG_SHA256
    ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757)

  # The version of the installed libexpat1-dev, asked for at each configure.
  # It names the source package to build: `apt-get source expat=VERSION`.
  # (Installed for more than one architecture, it has one version in all.)
  execute_process(
    COMMAND dpkg-query -W "-f=\${db:Status-Status} \${Version}\\n" libexpat1-dev
    RESULT_VARIABLE status
    OUTPUT_VARIABLE package
    ERROR_VARIABLE error
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_STRIP_TRAILING_WHITESPACE)
  set(package_version "")
  if(status EQUAL 0 AND package MATCHES "^installed ([^\n]+)")
    set(package_version ${CMAKE_MATCH_1})
  endif()
  if(package_version STREQUAL "")
    message(FATAL_ERROR
      "The Windows build builds expat from the Debian source of the installed "
      "libexpat1-dev, which is not installed (dpkg-query said: ${error}${package}). "
      "Install it: apt-get install -y libexpat1-dev")
  endif()
  # [epoch:]upstream-revision
  string(REGEX REPLACE "^[0-9]+:" "" upstream_version "${package_version}")
  string(REGEX REPLACE "-[^-]+$" "" upstream_version "${upstream_version}")
  if(NOT upstream_version STREQUAL CONFPATCH_EXPAT_UPSTREAM_VERSION)
    message(FATAL_ERROR
      "The installed libexpat1-dev is ${package_version}, of upstream version "
      "${upstream_version}; the Windows build is pinned to expat "
      "${CONFPATCH_EXPAT_UPSTREAM_VERSION} and the SHA-256 of its .orig tarball "
      "(cmake/expat.cmake). Pin the new version and its tarball's SHA-256 there, or "
      "install libexpat1-dev of ${CONFPATCH_EXPAT_UPSTREAM_VERSION}.")
  endif()
  set(CONFPATCH_EXPAT_PACKAGE_VERSION ${package_version})
  message(STATUS "expat for Windows: Debian source ${CONFPATCH_EXPAT_PACKAGE_VERSION}, "
    "as the installed libexpat1-dev")
  # Installing another revision of libexpat1-dev configures again, which then
  # builds expat afresh in a folder named after the revision.
  file(GLOB dpkg_lists /var/lib/dpkg/info/libexpat1-dev.list
    /var/lib/dpkg/info/libexpat1-dev:*.list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dpkg_lists})

  include(ExternalProject)
  string(REGEX REPLACE "[^A-Za-z0-9.+-]" "_" folder_version "${package_version}")
  set(expat_prefix ${CMAKE_BINARY_DIR}/expat-${folder_version})
  set(expat_installed ${expat_prefix}/installed)
  ExternalProject_Add(expat_windows
    PREFIX ${expat_prefix}
    INSTALL_DIR ${expat_installed}
    DOWNLOAD_COMMAND ${CMAKE_COMMAND}
      -D PACKAGE=expat
      -D VERSION=${CONFPATCH_EXPAT_PACKAGE_VERSION}
      -D ORIG_SHA256=${CONFPATCH_EXPAT_ORIG_SHA256}
      -D DOWNLOAD_DIR=<DOWNLOAD_DIR>
      -D SOURCE_DIR=<SOURCE_DIR>
      -P ${CMAKE_CURRENT_LIST_DIR}/debian_source.cmake
    SOURCE_SUBDIR expat
    # cmake/expat_build.cmake defines XML_DTD as Debian's build does, and keeps
    # the paths of this build tree out of the library.
    CMAKE_ARGS
      -D CMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -D CMAKE_BUILD_TYPE=Release
      -D CMAKE_INSTALL_PREFIX=<INSTALL_DIR>
      -D CMAKE_PROJECT_INCLUDE=${CMAKE_CURRENT_LIST_DIR}/expat_build.cmake
      -D EXPAT_DTD=OFF
      -D EXPAT_SHARED_LIBS=OFF
      -D EXPAT_BUILD_TOOLS=OFF
      -D EXPAT_BUILD_EXAMPLES=OFF
      -D EXPAT_BUILD_TESTS=OFF
      -D EXPAT_BUILD_DOCS=OFF
      -D EXPAT_BUILD_FUZZERS=OFF
      -D EXPAT_BUILD_PKGCONFIG=OFF
    BUILD_BYPRODUCTS ${expat_installed}/lib/libexpat.a
  )
  # The headers are installed only when expat is built; the folder is named
  # before that.
  file(MAKE_DIRECTORY ${expat_installed}/include)
  add_library(confpatch_expat STATIC IMPORTED GLOBAL)
  set_target_properties(confpatch_expat PROPERTIES
    IMPORTED_LOCATION ${expat_installed}/lib/libexpat.a
    INTERFACE_INCLUDE_DIRECTORIES ${expat_installed}/include
    INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
  add_dependencies(confpatch_expat expat_windows)
else()
  find_path(CONFPATCH_EXPAT_INCLUDE_DIR expat.h)
  find_library(CONFPATCH_EXPAT_LIBRARY NAMES libexpat.a)
  if(NOT CONFPATCH_EXPAT_INCLUDE_DIR OR NOT CONFPATCH_EXPAT_LIBRARY)
    message(FATAL_ERROR
      "The result checks need expat's static library and headers: install Debian's "
      "libexpat1-dev (apt-get install -y libexpat1-dev).")
  endif()
  add_library(confpatch_expat STATIC IMPORTED GLOBAL)
  set_target_properties(confpatch_expat PROPERTIES
    IMPORTED_LOCATION ${CONFPATCH_EXPAT_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${CONFPATCH_EXPAT_INCLUDE_DIR})
endif()
