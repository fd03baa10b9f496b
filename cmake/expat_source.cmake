# The revision of Debian's source package expat that confpatch.exe builds
# expat from (cmake/expat.cmake), and the SHA-256 of its files, each checked
# before the source is built. Written by `bash .ci/newest-expat-source`,
# which prints the newest revision that the archive serves.
set(CONFPATCH_EXPAT_DEBIAN_VERSION 2.5.0-1+deb12u2)
set(CONFPATCH_EXPAT_DSC_SHA256 6fc87dbd01f49999ed368cfb37c08d35e41348dda2281d60642f3aa14cb77e32)
set(CONFPATCH_EXPAT_ORIG_SHA256 ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757)
set(CONFPATCH_EXPAT_DEBIAN_SHA256 7e29f5db5067e55193540089ed0f3ec9676704cf79dcea81a9bfb9f49435ae53)
