# tests of the numbers part of textio
tamrix_add_test(textio_extended_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/extended_test.cpp LIBS tamrix_numbers)
tamrix_add_test(textio_number_text_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/number_text_test.cpp LIBS tamrix_numbers)

# The same tests on the portable 128-bit arithmetic, as on a compiler without a native
# 128-bit integer.
tamrix_add_test(textio_numbers_portable_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/extended_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/number_text_test.cpp
          ${PROJECT_SOURCE_DIR}/src/textio/extended.cpp ${PROJECT_SOURCE_DIR}/src/textio/number_text.cpp
  LIBS "")
target_include_directories(textio_numbers_portable_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(textio_numbers_portable_test PRIVATE TAMRIX_PORTABLE_WIDE_INT)

# Extended bit for bit against the hardware 80-bit format (skipped where there is none).
tamrix_add_test(textio_extended_differential_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/extended_differential_test.cpp LIBS tamrix_numbers)
tamrix_add_test(textio_extended_differential_long_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/extended_differential_test.cpp LIBS tamrix_numbers LABELS slow)
target_compile_definitions(textio_extended_differential_long_test PRIVATE TAMRIX_DIFFERENTIAL_PAIRS=8000000)

# parseNumber and powerOfTen against plain versions of their steps, over hand-made and
# random texts and from many threads.
find_package(Threads REQUIRED)
tamrix_add_test(textio_number_text_differential_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/number_text_differential_test.cpp LIBS tamrix_numbers Threads::Threads)
