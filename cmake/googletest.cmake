# GoogleTest for the unit tests. A native build takes the installed package
# when there is one, else builds it here from the sources that Debian's
# googletest package installs; a cross build always builds it from the sources,
# with the cross compiler. Without either, configuring says what to install.

set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources, built here when no installed GoogleTest fits the build")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()

if(NOT TARGET GTest::gtest_main)
  if(NOT EXISTS "${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
      "The tests need GoogleTest, and there is neither an installed one nor its "
      "sources in ${GOOGLETEST_SOURCE_DIR}. Install Debian's googletest package "
      "(apt-get install -y googletest), or configure with -D BUILD_TESTING=OFF "
      "to build the program alone.")
  endif()
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)
  # Its own warnings are not ours to fix.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endif()
