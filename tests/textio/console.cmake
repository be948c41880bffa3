# tests of the console part of textio
tamrix_add_test(textio_screen_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen_test.cpp LIBS tamrix_console)
tamrix_add_test(textio_terminal_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.cpp LIBS tamrix_console tamrix_help)

# The built program on a real terminal (tmux); skipped where tmux is missing.
if(NOT WIN32)
  tamrix_add_test(textio_tmux_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tmux_test.cpp LIBS tamrix_core)
  add_dependencies(textio_tmux_test tamrix)
endif()
