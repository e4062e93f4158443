# cmake -DRSVG=... -DIN=picture.svg -DOUT=picture.png -P render_svg.cmake
# Renders one SVG at its own size; a failure stops the build naming the source.
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${RSVG} --format=png --output=${OUT}.part ${IN}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}.part)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "${IN}: rsvg-convert failed: ${err}")
endif()
file(RENAME ${OUT}.part ${OUT})
