# Fails unless the Windows program PROGRAM imports DLLs of Windows itself only,
# so that it runs when it is copied alone.
#
# cmake -D OBJDUMP=x86_64-w64-mingw32-objdump -D PROGRAM=confpatch.exe -P check_imports.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed (status ${status}):\n${errors}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
list(TRANSFORM names REPLACE "^DLL Name: " "")
list(TRANSFORM names TOLOWER OUTPUT_VARIABLE imported)
list(JOIN names ", " shown)
message("${PROGRAM} imports ${shown}")

# Every Windows program imports kernel32.dll; without it, the list above was
# not read right.
if(NOT "kernel32.dll" IN_LIST imported)
  message(FATAL_ERROR "found no import of KERNEL32.dll in the output of ${OBJDUMP} -p")
endif()

# The C runtime that MinGW-w64 programs use (msvcrt.dll) and the core DLLs
# that come with every Windows. confpatch.exe imports ntdll.dll for the calls
# that open a file relative to a folder handle, which KERNEL32 lacks.
set(system_dlls kernel32.dll msvcrt.dll ntdll.dll advapi32.dll user32.dll shell32.dll ws2_32.dll)
set(foreign)
foreach(dll IN LISTS imported)
  if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^api-ms-win-")
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${PROGRAM} needs ${foreign} beside it: link it with -static")
endif()
