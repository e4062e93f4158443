# cmake -DRSVG=... -DIN=picture.svg -DOUT=picture.png -P render_svg.cmake
# Renders one SVG at its own size, or at -DWIDTH and -DHEIGHT when given; a
# failure stops the build naming the source.
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(size "")
if(WIDTH AND HEIGHT)
  set(size --width=${WIDTH} --height=${HEIGHT})
endif()
execute_process(COMMAND ${RSVG} --format=png ${size} --output=${OUT}.part ${IN}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}.part)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "${IN}: rsvg-convert failed: ${err}")
endif()
file(RENAME ${OUT}.part ${OUT})
