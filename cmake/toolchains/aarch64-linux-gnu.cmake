# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. Tests run under
# qemu-aarch64 with the cross sysroot as its library path, so ctest works unchanged.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TAMRIX_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TAMRIX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TAMRIX_CROSS_TRIPLE}-g++)

set(TAMRIX_CROSS_SYSROOT /usr/${TAMRIX_CROSS_TRIPLE} CACHE PATH "Libraries of the target")
set(CMAKE_FIND_ROOT_PATH ${TAMRIX_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TAMRIX_QEMU_AARCH64 qemu-aarch64)
if(TAMRIX_QEMU_AARCH64)
  # Without binfmt_misc an emulated test cannot exec the program itself: the end-to-end
  # tests start it through the launcher named in TAMRIX_TEST_LAUNCHER.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env
      "TAMRIX_TEST_LAUNCHER=${TAMRIX_QEMU_AARCH64} -L ${TAMRIX_CROSS_SYSROOT}"
      ${TAMRIX_QEMU_AARCH64} -L ${TAMRIX_CROSS_SYSROOT})
endif()

# GoogleTest is built from source for the target (see cross-gtest.cmake).
set(CMAKE_PROJECT_tamrix_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/cross-gtest.cmake CACHE FILEPATH "Run after project(tamrix)")
