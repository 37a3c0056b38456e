# Cross-build for Linux on s390x (64-bit IBM Z, big-endian), tested under qemu-s390x-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
