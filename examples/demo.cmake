# Lays the sample installation out as drive D in WORKDIR, runs the program on
# it the way an installer would, and shows what each patch changed. With
# EXPECTED, it checks instead that the run gives exit status 1 and, byte for
# byte, the result files kept under EXPECTED, and fails otherwise.
#
# cmake -D PROGRAM=... -D EXAMPLES=... -D WORKDIR=... [-D EXPECTED=...] -P demo.cmake

file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}/D:")
file(COPY "${EXAMPLES}/Inetpub" DESTINATION "${WORKDIR}/D:")

set(arguments edition en,de en 2.1.4 D)
list(JOIN arguments " " shown)
message("\n$ confpatch ${shown}        (in ${WORKDIR})")
execute_process(COMMAND "${PROGRAM}" ${arguments}
  WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE status)
# What the status means, so that a good run does not read like a failure.
if(status GREATER_EQUAL 0 AND status LESS_EQUAL 2)
  set(meaning "a good run: every configuration file found was patched (0 to 2 is the sum of the \
patches' results; the server patch adds 1 whenever it runs)")
elseif(status EQUAL 64)
  set(meaning "the command line is wrong; nothing was done")
else()
  set(meaning "a failed run: apply no result; the messages above say what failed")
endif()
message("exit status: ${status}, ${meaning}\n")

# Each configuration file and the result file written beside it.
set(pairs
  "wwwroot/TLX/webconfig.xml|wwwroot/TLX/output5.txt"
  "Skyloom/portal/ServerConfig.xml|Skyloom/portal/output6.txt"
  "DbServices/DbConfig.xml|DbServices/output2.txt"
)
set(folder "${WORKDIR}/D:/Inetpub")

if(EXPECTED)
  set(faults)
  if(NOT status EQUAL 1)
    list(APPEND faults "exit status ${status}, expected 1")
  endif()
  foreach(pair IN LISTS pairs)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 config)
    list(GET pair 1 result)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
      "${folder}/${result}" "${EXPECTED}/Inetpub/${result}" RESULT_VARIABLE differs)
    if(differs)
      list(APPEND faults "D:/Inetpub/${result} differs from ${EXPECTED}/Inetpub/${result}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
      "${folder}/${config}" "${EXAMPLES}/Inetpub/${config}" RESULT_VARIABLE changed)
    if(changed)
      list(APPEND faults "D:/Inetpub/${config} was changed")
    endif()
  endforeach()
  if(faults)
    list(JOIN faults "\n" faults)
    message(FATAL_ERROR "${faults}")
  endif()
  message("the sample installation gives the expected results")
  return()
endif()

find_program(DIFF diff)
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 config)
  list(GET pair 1 result)
  if(NOT EXISTS "${folder}/${result}")
    message("D:/Inetpub/${result} was not written\n")
  elseif(DIFF)
    execute_process(COMMAND "${DIFF}" -u
      --label "D:/Inetpub/${config}" --label "D:/Inetpub/${result}"
      "${folder}/${config}" "${folder}/${result}")
    message("")
  else()
    file(READ "${folder}/${result}" content)
    message("D:/Inetpub/${result}:\n${content}")
  endif()
endforeach()
