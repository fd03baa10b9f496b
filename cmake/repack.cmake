# Run by CPack once it has packed its staging folder, before it copies the
# package into the package directory and writes its checksum
# (CPACK_POST_BUILD_SCRIPTS, set in cmake/release.cmake).
#
# CPack's own archive writer takes from the machine what the commit does not
# fix: entries in the order the file system lists them, the builder's user and
# group, directory modes from the umask, and, in a zip, the local time. So the
# archive is written again from the same staging folder with bsdtar, from a
# manifest (mtree) that fixes each of them: entries sorted by name, owned by
# root:root (uid and gid 0), directories 0755, files 0755 when install() made
# them executable and 0644 otherwise, every entry dated SOURCE_DATE_EPOCH
# (cmake/package_time.cmake), zip times in UTC and no time in the gzip header.
#
# CPack copies its package and writes a checksum for it even when this script
# fails. So every failure here removes CPack's package first: CPack then has
# nothing to copy and stops, and no package that was not written again can
# pass for a finished one.

# fail(MESSAGE...): removes CPack's package and what this script began, and stops.
function(fail)
  string(JOIN "" text ${ARGN})
  foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE ${package_file} ${package_file}.repacked)
  endforeach()
  message(FATAL_ERROR "${text}\nThe package that CPack made is removed: CPack reports next "
    "that it can't copy it.")
endfunction()

find_program(CONFPATCH_BSDTAR bsdtar)
if(NOT CONFPATCH_BSDTAR)
  fail("The packages are written with bsdtar: install libarchive-tools.")
endif()
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(format --format paxr -z --options gzip:!timestamp)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(format --format zip)
else()
  fail("cmake/repack.cmake writes tar.gz and zip packages, not ${CPACK_GENERATOR}")
endif()

set(top ${CPACK_TOPLEVEL_DIRECTORY})
set(root ${CPACK_PACKAGE_FILE_NAME})
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${top} ${top}/${root}/*)
list(APPEND entries ${root})
# Byte order, whatever the locale.
list(SORT entries COMPARE STRING)

set(manifest "#mtree\n/set uid=0 gid=0 uname=root gname=root time=$ENV{SOURCE_DATE_EPOCH}\n")
foreach(entry IN LISTS entries)
  # mtree would need these escaped; a package holds no other names.
  if(NOT entry MATCHES "^[A-Za-z0-9._+/-]+$")
    fail("The package entry '${entry}' has a character that the manifest would need to escape")
  endif()
  if(IS_SYMLINK ${top}/${entry})
    fail("The package entry '${entry}' is a symbolic link")
  elseif(IS_DIRECTORY ${top}/${entry})
    string(APPEND manifest "${entry} type=dir mode=0755\n")
  else()
    execute_process(COMMAND test -x ${top}/${entry} RESULT_VARIABLE not_executable)
    if(not_executable)
      set(mode 0644)
    else()
      set(mode 0755)
    endif()
    # bsdtar runs in ${top}, so each entry's name is also the path of its contents.
    string(APPEND manifest "${entry} type=file mode=${mode} contents=${entry}\n")
  endif()
endforeach()
file(WRITE ${top}/${root}.mtree "${manifest}")

# One staging folder, one package (no component packages).
set(package ${CPACK_PACKAGE_FILES})
if(NOT package MATCHES "/${root}[.][a-z.]+$")
  fail("Expected one package named ${root}, CPack made: ${CPACK_PACKAGE_FILES}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
    ${CONFPATCH_BSDTAR} -c -f ${package}.repacked ${format} @${top}/${root}.mtree
  WORKING_DIRECTORY ${top}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("bsdtar could not write ${package}")
endif()
file(RENAME ${package}.repacked ${package})
