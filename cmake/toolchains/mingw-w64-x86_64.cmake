# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64 (POSIX threads
# variant). Programs are linked statically, so they need no MinGW DLLs at run time;
# tests run under wine64 when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMRIX_CROSS_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TAMRIX_CROSS_TRIPLE}-gcc-posix ${TAMRIX_CROSS_TRIPLE}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${TAMRIX_CROSS_TRIPLE}-g++-posix ${TAMRIX_CROSS_TRIPLE}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${TAMRIX_CROSS_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAMRIX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian puts wine64 outside PATH unless the wine package is installed as well.
find_program(TAMRIX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT TAMRIX_WINE64)
  find_program(TAMRIX_WINE64 NAMES wine64 wine)
endif()
if(TAMRIX_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMRIX_WINE64})
endif()

set(CMAKE_PROJECT_tamrix_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/cross-gtest.cmake CACHE FILEPATH "Run after project(tamrix)")
