# Included by expat's own CMake files, after their project(), when confpatch
# builds expat for Windows (cmake/expat.cmake). What is set here is quoted as
# a list, so paths with spaces in them pass whole.

# Debian builds expat with its autotools files, which define XML_DTD as 1, and
# its security patches test that value (#if XML_DTD == 1), while expat's CMake
# files define it empty. cmake/expat.cmake turns EXPAT_DTD off, so that
# expat_config.h does not define it again; DTD support is built all the same,
# as in Debian's own build.
add_compile_definitions(XML_DTD=1)

# The paths of the build tree stay out of the library, so that confpatch.exe is
# the same in whatever folder it is built.
add_compile_options(
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=expat"
  "-ffile-prefix-map=${PROJECT_BINARY_DIR}=expat-build")
