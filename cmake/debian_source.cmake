# Fetches Debian's source package PACKAGE at VERSION into DOWNLOAD_DIR with
# `apt-get source`, checks that its .dsc, .orig tarball and .debian tarball
# have the SHA-256 pinned for them (DSC_SHA256, ORIG_SHA256, DEBIAN_SHA256),
# and unpacks it, Debian's patches applied, into SOURCE_DIR. A package fetched
# before is not fetched again, but its files are checked again.
#
# cmake -D PACKAGE=expat -D VERSION=2.5.0-1+deb12u2 -D DSC_SHA256=... \
#       -D ORIG_SHA256=... -D DEBIAN_SHA256=... \
#       -D DOWNLOAD_DIR=... -D SOURCE_DIR=... -P debian_source.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable IN ITEMS PACKAGE VERSION DSC_SHA256 ORIG_SHA256 DEBIAN_SHA256 DOWNLOAD_DIR
    SOURCE_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "debian_source.cmake needs -D ${variable}=...")
  endif()
endforeach()

# Debian names the files after the version without its epoch, and the .orig
# tarball after the upstream version alone; each tarball may be .tar.gz,
# .tar.xz or .tar.bz2.
string(REGEX REPLACE "^[0-9]+:" "" bare_version "${VERSION}")
string(REGEX REPLACE "-[^-]+$" "" upstream_version "${bare_version}")
set(dsc "${DOWNLOAD_DIR}/${PACKAGE}_${bare_version}.dsc")

file(MAKE_DIRECTORY "${DOWNLOAD_DIR}")
if(NOT EXISTS "${dsc}")
  execute_process(
    COMMAND apt-get source --download-only "${PACKAGE}=${VERSION}"
    WORKING_DIRECTORY "${DOWNLOAD_DIR}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${dsc}")
    # The archive drops a revision's source once a later one replaces it, and
    # a machine without a deb-src entry knows no source at all: tell which.
    execute_process(
      COMMAND apt-cache showsrc "${PACKAGE}"
      OUTPUT_VARIABLE sources
      ERROR_QUIET)
    string(REGEX MATCHALL "\nVersion: [^\n]+" known "\n${sources}")
    list(TRANSFORM known REPLACE "\nVersion: " "")
    list(JOIN known ", " known)
    if(known STREQUAL "")
      message(FATAL_ERROR
        "apt-get source could not fetch ${PACKAGE} ${VERSION}, the revision pinned in "
        "cmake/${PACKAGE}_source.cmake (status ${status}): apt knows no source of ${PACKAGE}. "
        "It needs a deb-src entry, which `bash .ci/add-${PACKAGE}-source` adds (as root).")
    endif()
    message(FATAL_ERROR
      "apt-get source could not fetch ${PACKAGE} ${VERSION}, the revision pinned in "
      "cmake/${PACKAGE}_source.cmake (status ${status}): the archive may no longer serve it "
      "(apt's lists name ${known}). `bash .ci/newest-${PACKAGE}-source` prints the "
      "newest revision that the archive serves, with the SHA-256 of its files, ready to pin "
      "there.")
  endif()
endif()

# check_pinned PATTERN SHA256 WHAT: the one file in DOWNLOAD_DIR named by
# PATTERN has the SHA-256 that was pinned for it.
function(check_pinned pattern expected what)
  file(GLOB found "${DOWNLOAD_DIR}/${pattern}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "no one ${what} of ${PACKAGE} ${VERSION} in ${DOWNLOAD_DIR}: ${found}")
  endif()
  file(SHA256 "${found}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR
      "${found} has the SHA-256 ${actual}, not the ${expected} pinned in "
      "cmake/${PACKAGE}_source.cmake: it is not the source that was pinned, and is not built.")
  endif()
endfunction()
check_pinned("${PACKAGE}_${bare_version}.dsc" "${DSC_SHA256}" ".dsc")
check_pinned("${PACKAGE}_${upstream_version}.orig.tar.*" "${ORIG_SHA256}" ".orig tarball")
check_pinned("${PACKAGE}_${bare_version}.debian.tar.*" "${DEBIAN_SHA256}" ".debian tarball")

# dpkg-source unpacks into a folder that is not there yet.
file(REMOVE_RECURSE "${SOURCE_DIR}")
execute_process(
  COMMAND dpkg-source -x "${dsc}" "${SOURCE_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-source could not unpack ${dsc} (status ${status}); it comes with dpkg-dev")
endif()
