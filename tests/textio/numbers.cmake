# tests of the numbers part of textio
tamrix_add_test(textio_extended_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/extended_test.cpp LIBS tamrix_numbers)
tamrix_add_test(textio_number_text_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/number_text_test.cpp LIBS tamrix_numbers)
