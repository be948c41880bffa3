# Renders the example view with POV-Ray 3.7: converts examples/info.txt with the built
# program in a fresh folder beside the example's height field and image, makes the edits
# that 3.7 needs (the README lists them), and writes mandel.png. Without POV-Ray it says
# so and renders nothing.
#
#   cmake -DTAMRIX=<program> -DSOURCE=<source tree> -DWORK=<folder> [-DVERSION=2] [-DSIZE=320x240]
#         -P render_example.cmake
if(NOT DEFINED VERSION)
  set(VERSION 2)
endif()
if(NOT DEFINED SIZE)
  set(SIZE 320x240)
endif()
find_program(POVRAY NAMES povray)
if(NOT POVRAY)
  message(STATUS "POV-Ray is not installed: nothing rendered (on Debian: apt-get install povray povray-includes)")
  return()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(name info.txt mandel.pot mandel.gif)
  file(COPY ${SOURCE}/examples/${name} DESTINATION ${WORK})
endforeach()
execute_process(COMMAND ${TAMRIX} ${VERSION} WORKING_DIRECTORY ${WORK} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tamrix ${VERSION} ended with status ${status}")
endif()

# The edits, the same as the README's: the files are in this folder, not in c:\fractint;
# 3.7 wants water_level before the height field's scale; and it ignores the orientation
# vector of a version 1 image_map, so that scene turns the image onto the field itself.
# file(READ) drops the CR of each line end; they are put back on writing.
file(READ ${WORK}/mandel.pov scene)
string(REPLACE "c:\\fractint\\" "" scene "${scene}")
string(REGEX REPLACE "(        scale <[^\n]*\n)(        water_level [^\n]*\n)" "\\2\\1" scene "${scene}")
if(NOT VERSION EQUAL 2)
  string(REGEX REPLACE "(       image_map [^\n]*\n)" "\\1       rotate <90, 0, 0>\n" scene "${scene}")
endif()
string(REPLACE "\n" "\r\n" scene "${scene}")
file(WRITE ${WORK}/mandel-3.7.pov "${scene}")

string(REPLACE "x" ";" size "${SIZE}")
list(GET size 0 width)
list(GET size 1 height)
if(VERSION EQUAL 2)
  set(language +MV2.0)
else()
  set(language +MV1.0)
endif()
# One render thread: with several, the anti-aliasing of a few pixels differs from run to
# run by a level or two, and the picture is then not the one the README shows.
execute_process(
  COMMAND ${POVRAY} +Imandel-3.7.pov +Omandel.png +FN +W${width} +H${height} ${language} +A0.3 -D -V -GA +WT1
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/mandel.png)
  message(FATAL_ERROR "POV-Ray ended with status ${status}:\n${log}")
endif()
message(STATUS "Rendered ${WORK}/mandel.png")
