# tests of the console part of textio
tamrix_add_test(textio_screen_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen_test.cpp LIBS tamrix_console)
tamrix_add_test(textio_terminal_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.cpp LIBS tamrix_console tamrix_help)
