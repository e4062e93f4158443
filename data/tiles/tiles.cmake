# Tile sets: tilesets.set (under text/) names one file per set; each set's
# file and its 49 face pictures are made here from faces.txt, the set's
# palette and the face template. Included by data/CMakeLists.txt.
set(TILE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TILE_SETS ivory jade)
file(STRINGS ${TILE_DIR}/faces.txt tile_faces REGEX "^[0-9]")
file(GLOB tile_specials ${TILE_DIR}/special-*.svg.in)
foreach(set ${TILE_SETS})
  set(out ${CONTENT_PAK}/tilesets/${set}.txt)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DFACES=${TILE_DIR}/faces.txt -DSET=${set} -DOUT=${out}
            -P ${CONTENT_SCRIPTS}/tileset.cmake
    DEPENDS ${TILE_DIR}/faces.txt ${CONTENT_SCRIPTS}/tileset.cmake
    COMMENT "content: tilesets/${set}.txt" VERBATIM)
  list(APPEND CONTENT_PAK_FILES ${out})
  foreach(line ${tile_faces})
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 index)
    list(GET fields 1 symbol)
    set(extra "")
    if(symbol MATCHES "^special-")
      set(extra ${TILE_DIR}/${symbol}.svg.in)
    endif()
    string(LENGTH "${index}" len)
    if(len EQUAL 1)
      set(index "0${index}")
    endif()
    set(out ${CONTENT_PAK}/tilesets/${set}/f${index}.png)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DRSVG=${RSVG_CONVERT} -DTILES=${TILE_DIR} -DSET=${set} -DINDEX=${index}
              -DWORK=${CONTENT_WORK}/tiles -DOUT=${out} -P ${CONTENT_SCRIPTS}/tileface.cmake
      DEPENDS ${TILE_DIR}/faces.txt ${TILE_DIR}/${set}.cmake ${TILE_DIR}/face.svg.in ${extra}
              ${CONTENT_SCRIPTS}/tileface.cmake ${CONTENT_SCRIPTS}/render_svg.cmake
      COMMENT "content: tilesets/${set}/f${index}.png" VERBATIM)
    list(APPEND CONTENT_PAK_FILES ${out})
  endforeach()
endforeach()
