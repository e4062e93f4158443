# cmake -DRSVG=... -DTILES=data/tiles -DSET=name -DINDEX=nn -DWORK=dir -DOUT=fnn.png -P tileface.cmake
# Draws one face of a tile set: the set's tile body (face.svg.in with the
# set's palette) and the face's symbol, either a Mahjong Tiles glyph of Noto
# Sans Symbols2 scaled so its own frame lies on the face border and clipped
# inside it, or one of our special symbols.
include(${TILES}/${SET}.cmake)
file(STRINGS ${TILES}/faces.txt lines REGEX "^[0-9]")
math(EXPR want "${INDEX}")
set(found "")
foreach(line ${lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 index)
  if(index EQUAL want)
    set(found "${fields}")
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "${TILES}/faces.txt: no face ${INDEX}")
endif()
list(GET found 1 symbol)
list(GET found 2 role)
if(symbol MATCHES "^U\\+([0-9A-F]+)$")
  set(ink "${INK_${role}}")
  if(NOT ink)
    message(FATAL_ERROR "${TILES}/${SET}.cmake: no INK_${role} for face ${INDEX}")
  endif()
  # The glyph's frame spans x 30..573 and y -693..25 at size 1000; the face
  # is (6,0)-(54,62). The symbol is drawn a little larger than the frame so
  # that the clipped frame line disappears under our own border.
  set(SYMBOL "    <text transform=\"translate(30,31) scale(0.0955,0.0925) translate(-301.5,334)\" font-family=\"Noto Sans Symbols2\" font-size=\"1000\" fill=\"${ink}\">&#x${CMAKE_MATCH_1};</text>")
elseif(symbol STREQUAL "blank")
  set(SYMBOL "")
elseif(symbol MATCHES "^special-")
  file(READ ${TILES}/${symbol}.svg.in SYMBOL)
else()
  message(FATAL_ERROR "${TILES}/faces.txt: face ${INDEX} has an unknown symbol '${symbol}'")
endif()
file(MAKE_DIRECTORY ${WORK})
set(svg ${WORK}/${SET}-f${INDEX}.svg)
configure_file(${TILES}/face.svg.in ${svg} @ONLY)
set(IN ${svg})
include(${CMAKE_CURRENT_LIST_DIR}/render_svg.cmake)
