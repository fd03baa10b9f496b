# Makes a fresh Wine prefix for a run of the Windows build's tests, with one
# spare drive for the unit tests: drive TEST_DRIVE, mapped to the empty folder
# TEST_DRIVE_FOLDER. Whatever an earlier run left in either is removed.
#
# cmake -D WINE=... -D PREFIX=... -D TEST_DRIVE=T -D TEST_DRIVE_FOLDER=... -P make_wine_prefix.cmake

cmake_minimum_required(VERSION 3.25)

foreach(setting WINE PREFIX TEST_DRIVE TEST_DRIVE_FOLDER)
  if(NOT ${setting})
    message(FATAL_ERROR "${setting} is not set")
  endif()
endforeach()

# Only a prefix that this script made is ever removed: a wrong PREFIX must not
# cost anybody their own.
set(mark "${PREFIX}/made-for-confpatch-tests")
if(EXISTS "${PREFIX}" AND NOT EXISTS "${mark}")
  message(FATAL_ERROR "${PREFIX} was not made for these tests; it is left alone")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${TEST_DRIVE_FOLDER}")
file(MAKE_DIRECTORY "${TEST_DRIVE_FOLDER}")
file(WRITE "${mark}" "")

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# Without .NET and the HTML engine, Wine doesn't offer to install them, which
# would wait for somebody to answer on a desktop.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
string(TIMESTAMP started "%s%f")
# Wine reports that it made the prefix on standard error; that is only worth
# showing when something went wrong. wineboot has been seen to fail at once,
# with status 1 and not a word, while the other Wine test made its own prefix,
# and to pass when run again: it gets three tries, each on a prefix made
# afresh.
set(failures "")
foreach(try 1 2 3)
  execute_process(COMMAND "${WINE}" wineboot -i
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0 AND EXISTS "${PREFIX}/dosdevices/c:")
    break()
  endif()
  string(APPEND failures "try ${try}: status ${status}:\n${output}\n")
  if(try EQUAL 3)
    message(FATAL_ERROR "wineboot -i failed to make ${PREFIX}:\n${failures}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)
  file(REMOVE_RECURSE "${PREFIX}")
  file(WRITE "${mark}" "")
endforeach()
if(failures)
  message("wineboot -i made ${PREFIX} after a failure:\n${failures}")
endif()
string(TIMESTAMP finished "%s%f")
math(EXPR milliseconds "(${finished} - ${started}) / 1000")
message("wineboot -i made ${PREFIX} in ${milliseconds} ms")

string(TOLOWER "${TEST_DRIVE}" letter)
file(CREATE_LINK "${TEST_DRIVE_FOLDER}" "${PREFIX}/dosdevices/${letter}:" SYMBOLIC)
