# The tests of the Windows build, run under Wine: the unit tests, a check that
# confpatch.exe needs no DLL beside it, the end-to-end cases on real drive
# letters, whose results must match those of the Linux build byte for byte,
# links and files that are no files planted in the installation's folders,
# runs killed at random moments and two runs at once,
# configuration files with the read-only attribute or locked by another
# program, and the sample installers of examples/installers.
# tests/CMakeLists.txt includes this file in a cross build.

if(NOT WIN32 OR NOT CONFPATCH_WINEPREFIX)
  message(FATAL_ERROR
    "The cross build's tests run a Windows build under Wine: configure with "
    "cmake/mingw-w64-x86_64.cmake as the toolchain and wine installed, or with "
    "-D BUILD_TESTING=OFF to build confpatch.exe alone.")
endif()

# A fresh Wine prefix for each test run, made before the tests that need it.
# The unit tests that lay out files get a spare drive in it, mapped to an empty
# folder of the build tree (see tests/file_pair_test.cpp).
set(unit_test_drive T)
add_test(NAME wine_prefix
  COMMAND ${CMAKE_COMMAND}
    -D WINE=${WINE}
    -D PREFIX=${CONFPATCH_WINEPREFIX}
    -D TEST_DRIVE=${unit_test_drive}
    -D TEST_DRIVE_FOLDER=${CMAKE_CURRENT_BINARY_DIR}/unit-test-drive
    -P ${CMAKE_CURRENT_SOURCE_DIR}/make_wine_prefix.cmake)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)

# The Linux build of the same sources, to compare results with.
include(ExternalProject)
set(linux_build ${CMAKE_CURRENT_BINARY_DIR}/linux)
ExternalProject_Add(confpatch_linux
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${linux_build}
  CMAKE_ARGS
    -D CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -D CMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    -D BUILD_TESTING=OFF
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${linux_build}/confpatch
  INSTALL_COMMAND ""
)

# Registers the Windows build's tests of the unit test program `target`.
#
# The whole program is one test: gtest_discover_tests can't read the test list
# that it prints under Wine, whose console ends each line with CR LF.
function(add_windows_tests target)
  add_test(NAME unit_tests COMMAND ${target})
  set_tests_properties(unit_tests PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT CONFPATCH_TEST_DRIVE=${unit_test_drive})

  add_test(NAME end_to_end
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/end_to_end.sh
      --wine ${CONFPATCH_WINEPREFIX} ${linux_build}/confpatch $<TARGET_FILE:confpatch>
      ${PROJECT_VERSION} "${CONFPATCH_EXPAT_VERSION_LINE}")
  # Both lay out an Inetpub folder on the prefix's own drive C for a while.
  set_tests_properties(end_to_end PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    RESOURCE_LOCK wine_drive_c)

  # Links, second names and files that are no files planted from Linux on drive
  # H of the prefix, and folders that move_folder.exe tries to rename while a
  # run holds them.
  add_executable(move_folder ${CMAKE_CURRENT_SOURCE_DIR}/move_folder.cpp)
  add_test(NAME hostile_folders
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hostile_folders.sh
      --wine ${CONFPATCH_WINEPREFIX} $<TARGET_FILE:confpatch> $<TARGET_FILE:move_folder>)
  set_tests_properties(hostile_folders PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    RESOURCE_LOCK wine_drive_c
    SKIP_RETURN_CODE 77
    LABELS slow)

  # --apply on the sample installation, on drive K of the prefix.
  add_test(NAME apply
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/apply.sh
      --wine ${CONFPATCH_WINEPREFIX} $<TARGET_FILE:confpatch> ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(apply PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    SKIP_RETURN_CODE 77)

  # Runs with --apply killed at random moments, then run again, and two runs
  # at once, on drive S of the prefix.
  add_test(NAME stopped_runs
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/stopped_runs.sh
      --wine ${CONFPATCH_WINEPREFIX} $<TARGET_FILE:confpatch> ${PROJECT_SOURCE_DIR}/examples)
  set_tests_properties(stopped_runs PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    SKIP_RETURN_CODE 77
    TIMEOUT 900
    LABELS slow)

  # The sample installers of examples/installers, built with makensis and wixl
  # and run under Wine on drive N of the prefix, which no other test maps.
  add_test(NAME installers
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installers.sh
      ${CONFPATCH_WINEPREFIX} $<TARGET_FILE:confpatch> ${PROJECT_SOURCE_DIR})
  set_tests_properties(installers PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    LABELS slow)

  # Makes a prefix of its own, as another user: it needs none of the above.
  add_executable(hold_locked ${CMAKE_CURRENT_SOURCE_DIR}/hold_locked.cpp)
  add_test(NAME unopenable_configuration
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/unopenable_under_wine.sh
      $<TARGET_FILE:confpatch> $<TARGET_FILE:hold_locked>)
  set_tests_properties(unopenable_configuration PROPERTIES SKIP_RETURN_CODE 77)

  add_test(NAME confpatch_imports_only_system_dlls
    COMMAND ${CMAKE_COMMAND}
      -D OBJDUMP=${CMAKE_OBJDUMP}
      -D PROGRAM=$<TARGET_FILE:confpatch>
      -P ${CMAKE_CURRENT_SOURCE_DIR}/check_imports.cmake)
endfunction()
