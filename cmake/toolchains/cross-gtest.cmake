# Included right after project(tamrix) in a cross build. The host's GoogleTest libraries
# are of no use to the target, so when the target's sysroot has none, GoogleTest is built
# from the sources that Debian's googletest package ships, and find_package(GTest) is
# pointed at those targets. (The project's options are not defined yet at this point.)
if(NOT CMAKE_CROSSCOMPILING OR (DEFINED TAMRIX_BUILD_TESTS AND NOT TAMRIX_BUILD_TESTS))
  return()
endif()
set(_tamrix_gtest_config ${CMAKE_BINARY_DIR}/googletest-config)
if(NOT "${GTest_DIR}" STREQUAL "${_tamrix_gtest_config}")
  find_package(GTest CONFIG QUIET)
  if(GTest_FOUND AND TARGET GTest::gtest)
    return()
  endif()
endif()

set(TAMRIX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS ${TAMRIX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest for the target: install googletest (sources in /usr/src/googletest) "
                      "or set TAMRIX_GTEST_SOURCE_DIR")
endif()

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# GoogleTest's own code is not held to the project's warnings.
add_subdirectory(${TAMRIX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(_tamrix_gtest_target gtest gtest_main gmock gmock_main)
  if(TARGET ${_tamrix_gtest_target} AND NOT TARGET GTest::${_tamrix_gtest_target})
    add_library(GTest::${_tamrix_gtest_target} ALIAS ${_tamrix_gtest_target})
  endif()
endforeach()

# A package file that only says the targets exist, for find_package(GTest) in tests/.
file(WRITE ${_tamrix_gtest_config}/GTestConfig.cmake
  "# GoogleTest is built inside this tree; its targets already exist.\n")
set(GTest_DIR ${_tamrix_gtest_config} CACHE PATH "" FORCE)
