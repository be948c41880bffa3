# tests of the files part of textio
tamrix_add_test(textio_text_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_test.cpp LIBS tamrix_files)
tamrix_add_test(textio_command_tail_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/command_tail_test.cpp LIBS tamrix_files)
tamrix_add_test(textio_text_file_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_file_test.cpp LIBS tamrix_files)
