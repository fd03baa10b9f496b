# Gives confpatch.exe its version resource and its application manifest,
# compiled by the toolchain's resource compiler (windres with MinGW-w64).

enable_language(RC)

# A version resource holds four numbers; those that project() leaves out are 0.
set(CONFPATCH_VERSION_NUMBERS ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND CONFPATCH_VERSION_NUMBERS ",0")
  else()
    string(APPEND CONFPATCH_VERSION_NUMBERS ",${PROJECT_VERSION_${part}}")
  endif()
endforeach()
set(CONFPATCH_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/confpatch.manifest)

configure_file(${CMAKE_CURRENT_LIST_DIR}/confpatch.rc.in generated/confpatch.rc @ONLY)
target_sources(confpatch PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/confpatch.rc)
# The manifest is read by the resource compiler, not by the build tool.
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/confpatch.rc
  APPEND PROPERTY OBJECT_DEPENDS ${CONFPATCH_MANIFEST})
