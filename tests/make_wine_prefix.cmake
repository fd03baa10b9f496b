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

file(REMOVE_RECURSE "${PREFIX}" "${TEST_DRIVE_FOLDER}")
file(MAKE_DIRECTORY "${TEST_DRIVE_FOLDER}")

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
string(TIMESTAMP started "%s%f")
# Wine reports that it made the prefix on standard error; that is only worth
# showing when something went wrong.
execute_process(COMMAND "${WINE}" wineboot -i
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(TIMESTAMP finished "%s%f")
if(NOT status EQUAL 0 OR NOT EXISTS "${PREFIX}/dosdevices/c:")
  message(FATAL_ERROR "wineboot -i failed to make ${PREFIX} (status ${status}):\n${output}")
endif()
math(EXPR milliseconds "(${finished} - ${started}) / 1000")
message("wineboot -i made ${PREFIX} in ${milliseconds} ms")

string(TOLOWER "${TEST_DRIVE}" letter)
file(CREATE_LINK "${TEST_DRIVE_FOLDER}" "${PREFIX}/dosdevices/${letter}:" SYMBOLIC)
