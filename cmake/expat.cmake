# expat, the XML parser that the checks of a result read it with, as the
# imported library confpatch_expat. It is linked statically everywhere, so that
# the program needs nothing beside it that it did not need before.
#
# Native: Debian's libexpat1-dev, whose libexpat.a is linked.
#
# Windows: built here with the cross compiler from Debian's source package
# expat, fetched with `apt-get source`, at the one revision pinned in
# cmake/expat_source.cmake with the SHA-256 of its .dsc, .orig and .debian
# files. It does not follow the installed libexpat1-dev, so that installing,
# upgrading or reinstalling that package changes nothing here, and a release
# builds the same source wherever it is built. The pin is the newest revision
# that the archive serves, which may be older than the installed package's
# when the archive serves no newer source; `bash .ci/newest-expat-source`
# prints the newest one, ready to pin. Fetching needs a deb-src entry (as
# root: `bash .ci/add-expat-source`, which .ci/run runs) and dpkg-dev, which
# applies Debian's patches. expat is built with its own CMake files, as a
# static library, without its tools, examples and tests.
#
# Each build names the expat it carries in --version: CONFPATCH_EXPAT_DEBIAN_SOURCE
# (src/driver/version.h.in) is the pinned revision for Windows, empty natively.
# CONFPATCH_EXPAT_VERSION_LINE is the line that --version must print for it
# (tests/end_to_end.sh).

if(CMAKE_CROSSCOMPILING AND WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/expat_source.cmake)
  set(CONFPATCH_EXPAT_DEBIAN_SOURCE ${CONFPATCH_EXPAT_DEBIAN_VERSION})
  # [epoch:]upstream-revision
  string(REGEX REPLACE "^[0-9]+:" "" upstream_version "${CONFPATCH_EXPAT_DEBIAN_VERSION}")
  string(REGEX REPLACE "-[^-]+$" "" upstream_version "${upstream_version}")
  set(CONFPATCH_EXPAT_VERSION_LINE
    "expat_${upstream_version} (Debian source ${CONFPATCH_EXPAT_DEBIAN_VERSION})")
  message(STATUS "expat for Windows: Debian source ${CONFPATCH_EXPAT_DEBIAN_VERSION}, "
    "as pinned in cmake/expat_source.cmake")

  include(ExternalProject)
  # Another pin builds expat afresh in a folder named after its revision.
  string(REGEX REPLACE "[^A-Za-z0-9.+-]" "_" folder_version "${CONFPATCH_EXPAT_DEBIAN_VERSION}")
  set(expat_prefix ${CMAKE_BINARY_DIR}/expat-${folder_version})
  set(expat_installed ${expat_prefix}/installed)
  ExternalProject_Add(expat_windows
    PREFIX ${expat_prefix}
    INSTALL_DIR ${expat_installed}
    DOWNLOAD_COMMAND ${CMAKE_COMMAND}
      -D PACKAGE=expat
      -D VERSION=${CONFPATCH_EXPAT_DEBIAN_VERSION}
      -D DSC_SHA256=${CONFPATCH_EXPAT_DSC_SHA256}
      -D ORIG_SHA256=${CONFPATCH_EXPAT_ORIG_SHA256}
      -D DEBIAN_SHA256=${CONFPATCH_EXPAT_DEBIAN_SHA256}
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
  set(CONFPATCH_EXPAT_DEBIAN_SOURCE "")
  # expat_X.Y.Z, as XML_ExpatVersion() gives it, from the header's version.
  file(STRINGS ${CONFPATCH_EXPAT_INCLUDE_DIR}/expat.h version_defines
    REGEX "^#define XML_(MAJOR|MINOR|MICRO)_VERSION [0-9]+$")
  string(REGEX REPLACE "[^;]* ([0-9]+)(;|$)" "\\1\\2" version_numbers "${version_defines}")
  list(JOIN version_numbers "." upstream_version)
  set(CONFPATCH_EXPAT_VERSION_LINE "expat_${upstream_version}")
endif()
