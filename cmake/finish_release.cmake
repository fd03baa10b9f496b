# The release workflow's last step (target finish_release, set up in
# cmake/release.cmake). CPack makes each package and its .sha256 file in the
# folder of unfinished packages; this moves them into the release folder once
# every one of them is there, so that the release folder never holds a
# package of a run that failed.
#
#   cmake -D FROM=DIR -D TO=DIR -D "PACKAGES=NAME.tar.gz;NAME.zip" -P finish_release.cmake

foreach(variable IN ITEMS FROM TO PACKAGES)
  if("${${variable}}" STREQUAL "")
    message(FATAL_ERROR "usage: cmake -D FROM=DIR -D TO=DIR -D \"PACKAGES=NAME;...\" -P finish_release.cmake")
  endif()
endforeach()

set(files)
foreach(package IN LISTS PACKAGES)
  list(APPEND files ${package} ${package}.sha256)
endforeach()
foreach(file IN LISTS files)
  if(NOT EXISTS ${FROM}/${file})
    message(FATAL_ERROR "${FROM}/${file} is missing, so the release is not finished: "
      "run the whole release, cmake --workflow --preset release")
  endif()
endforeach()

# Copied under names that say they are unfinished, then renamed, so that no
# file in the release folder has its final name before all are copied (the
# two folders may be on different file systems).
file(MAKE_DIRECTORY ${TO})
foreach(file IN LISTS files)
  file(COPY_FILE ${FROM}/${file} ${TO}/${file}.partial)
endforeach()
foreach(file IN LISTS files)
  file(RENAME ${TO}/${file}.partial ${TO}/${file})
  file(REMOVE ${FROM}/${file})
  message(STATUS "${TO}/${file}")
endforeach()
