# Fetches Debian's source package PACKAGE at VERSION into DOWNLOAD_DIR with
# `apt-get source`, checks that its .orig tarball has the SHA-256 ORIG_SHA256,
# and unpacks it, Debian's patches applied, into SOURCE_DIR; dpkg-source checks
# the other files against the .dsc. A package fetched before is not fetched
# again, but its tarball is checked again.
#
# cmake -D PACKAGE=expat -D VERSION=2.5.0-1+deb12u5 -D ORIG_SHA256=... \
#       -D DOWNLOAD_DIR=... -D SOURCE_DIR=... -P debian_source.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable IN ITEMS PACKAGE VERSION ORIG_SHA256 DOWNLOAD_DIR SOURCE_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "debian_source.cmake needs -D ${variable}=...")
  endif()
endforeach()

# The .orig tarball is named after the upstream version: VERSION without its
# Debian revision. Debian names it .tar.gz, .tar.xz or .tar.bz2.
string(REGEX REPLACE "-[^-]+$" "" upstream_version "${VERSION}")
set(dsc "${DOWNLOAD_DIR}/${PACKAGE}_${VERSION}.dsc")

file(MAKE_DIRECTORY "${DOWNLOAD_DIR}")
if(NOT EXISTS "${dsc}")
  execute_process(
    COMMAND apt-get source --download-only "${PACKAGE}=${VERSION}"
    WORKING_DIRECTORY "${DOWNLOAD_DIR}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${dsc}")
    message(FATAL_ERROR
      "apt-get source could not fetch ${PACKAGE} ${VERSION} (status ${status}). It needs a "
      "deb-src entry for the Debian archive, as .ci/run adds, and `apt-get update` after it; "
      "and the archive must still carry that version. The archive's versions are those that "
      "`apt-cache showsrc ${PACKAGE}` lists; when the version is the installed one of a binary "
      "package that the archive no longer carries, upgrading that package to the archive's "
      "brings one that it does.")
  endif()
endif()

file(GLOB orig "${DOWNLOAD_DIR}/${PACKAGE}_${upstream_version}.orig.tar.*")
if(NOT orig)
  message(FATAL_ERROR "no .orig tarball of ${PACKAGE} ${upstream_version} in ${DOWNLOAD_DIR}")
endif()
file(SHA256 "${orig}" actual)
if(NOT actual STREQUAL ORIG_SHA256)
  message(FATAL_ERROR
    "${orig} has the SHA-256 ${actual}, not the pinned ${ORIG_SHA256}: it is not the "
    "source that was pinned, and is not built.")
endif()

# dpkg-source unpacks into a folder that is not there yet.
file(REMOVE_RECURSE "${SOURCE_DIR}")
execute_process(
  COMMAND dpkg-source -x "${dsc}" "${SOURCE_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-source could not unpack ${dsc} (status ${status}); it comes with dpkg-dev")
endif()
