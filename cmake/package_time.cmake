# Read by CPack before it installs a build tree into its staging folder
# (CPACK_PROJECT_CONFIG_FILE, set in cmake/release.cmake). It fixes the one
# time that goes into a package: SOURCE_DATE_EPOCH from the environment, else
# the time of the source tree's last commit. CPack's install step runs strip
# with this environment, and binutils' strip writes SOURCE_DATE_EPOCH rather
# than the current time into the PE header of confpatch.exe;
# cmake/repack.cmake dates the archive entries with it. So the same commit
# gives the same packages whenever it is packed.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT CPACK_CONFPATCH_GIT)
    message(FATAL_ERROR "The packages need a fixed time: set SOURCE_DATE_EPOCH "
      "(seconds since 1970), or package a git checkout with git installed.")
  endif()
  execute_process(
    COMMAND ${CPACK_CONFPATCH_GIT} log -1 --format=%ct
    WORKING_DIRECTORY ${CPACK_CONFPATCH_SOURCE_DIR}
    OUTPUT_VARIABLE commit_time
    ERROR_VARIABLE git_error
    RESULT_VARIABLE git_status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT git_status EQUAL 0)
    message(FATAL_ERROR "git could not tell the time of the last commit of "
      "${CPACK_CONFPATCH_SOURCE_DIR}: ${git_error}Set SOURCE_DATE_EPOCH instead.")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
endif()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not a number of seconds")
endif()
