# Shared part of the cross toolchain files: Debian's <triplet>-g++ and the
# target's libraries under /usr/<triplet>. Programs (python3, qemu) come from
# the host; libraries, headers and packages only from the target's tree, so
# nothing of the host's (its GoogleTest, its OpenSSL) is linked by mistake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${HVLIC_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HVLIC_TARGET_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${HVLIC_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs every target executable through this; -L lets dynamically
# linked ones find the target's loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${HVLIC_QEMU} -L /usr/${HVLIC_TARGET_TRIPLET})
