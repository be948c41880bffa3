# Prints a digest of what a PNG file shows: its header and image data chunks, without the
# chunks that hold the time and the text of the render, so two renders of one picture at
# different times give the same digest.
#
#   cmake -DPNG=<file> -P png_pixels.cmake
file(READ "${PNG}" hex HEX)
string(LENGTH "${hex}" size)
if(size LESS 16 OR NOT hex MATCHES "^89504e470d0a1a0a")
  message(FATAL_ERROR "${PNG} is not a PNG file")
endif()
set(shown "")
set(at 16)
while(at LESS size)
  string(SUBSTRING "${hex}" ${at} 8 length_hex)
  string(SUBSTRING "${hex}" ${at} 16 head)
  string(SUBSTRING "${head}" 8 8 type)
  math(EXPR length "0x${length_hex}")
  math(EXPR data_chars "${length} * 2")
  math(EXPR data_at "${at} + 16")
  # IHDR holds the width and height, IDAT the pixels.
  if(type STREQUAL "49484452" OR type STREQUAL "49444154")
    string(SUBSTRING "${hex}" ${data_at} ${data_chars} data)
    string(APPEND shown "${type}${data}")
  endif()
  math(EXPR at "${data_at} + ${data_chars} + 8")
endwhile()
string(SHA256 digest "${shown}")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${digest}")
