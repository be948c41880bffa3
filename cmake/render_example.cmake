# Renders the example view with POV-Ray 3.7 as the README does: converts examples/info.txt
# with the built program in a fresh folder beside the example's height field and image,
# has tamrix-pov37 write the 3.7 scene, and renders it with the README's povray line into
# mandel.png. Without POV-Ray it says so and renders nothing.
#
#   cmake -DTAMRIX=<program> -DTAMRIX_POV37=<program> -DSOURCE=<source tree> -DWORK=<folder>
#         [-DVERSION=2] -P render_example.cmake
if(NOT DEFINED VERSION)
  set(VERSION 2)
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
execute_process(COMMAND ${TAMRIX_POV37} mandel.pov WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tamrix-pov37 ended with status ${status}:\n${log}")
endif()

# The README's line, word for word; the README's picture, examples/mandel.png, is its result.
execute_process(
  COMMAND ${POVRAY} +Imandel-pov37.pov +Omandel.png +W640 +H480 -D
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/mandel.png)
  message(FATAL_ERROR "POV-Ray ended with status ${status}:\n${log}")
endif()
message(STATUS "Rendered ${WORK}/mandel.png")
