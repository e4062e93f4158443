# cmake -DSOX=... -DRECIPE=name.sox -DOUT=name.wav -P render_fx.cmake
# A recipe holds the arguments of one sox run after the output file:
# lines are joined, '#' starts a comment. The input is four silent voices
# (synth gives each voice its own tone, delay its own start), mixed down to
# one: 44.1 kHz, 16-bit mono. -R seeds sox's noise so the same recipe gives
# the same bytes.
file(STRINGS ${RECIPE} lines)
set(args "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line)
    separate_arguments(parts UNIX_COMMAND "${line}")
    list(APPEND args ${parts})
  endif()
endforeach()
if(NOT args)
  message(FATAL_ERROR "${RECIPE}: empty sound recipe")
endif()
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${SOX} -R -r 44100 -c 4 -n -b 16 -c 1 ${OUT}.part.wav ${args}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.part.wav)
  message(FATAL_ERROR "${RECIPE}: sox failed: ${err}")
endif()
if(err MATCHES "clipped")
  file(REMOVE ${OUT}.part.wav)
  message(FATAL_ERROR "${RECIPE}: the sound clips: ${err}")
endif()
file(RENAME ${OUT}.part.wav ${OUT})
