# Cross build for i686 (little-endian, 32-bit) with Debian's cross compiler
# (g++-i686-linux-gnu); tests run under qemu's user-mode emulator (qemu-user).
set(HVLIC_TARGET_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HVLIC_QEMU /usr/bin/qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
