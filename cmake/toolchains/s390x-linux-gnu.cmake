# Cross build for s390x (big-endian, 64-bit) with Debian's cross compiler
# (g++-s390x-linux-gnu); tests run under qemu's user-mode emulator (qemu-user).
set(HVLIC_TARGET_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(HVLIC_QEMU /usr/bin/qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
