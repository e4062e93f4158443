# cmake -DABC2MIDI=... -DFLUIDSYNTH=... -DSOUNDFONT=... -DSOX=... -DOGGENC=...
#       -DSCORE=track.abc -DWORK=dir -DSERIAL=n -DOUT=track.ogg -P render_music.cmake
# A score is played twice in a row; the second pass, cut at the loop length
# given by the score's "%loop SECONDS" line, starts with the tail of the first,
# so the track loops without a seam. A "%repeat N" line plays that loop N
# more times in the file (the tracks that one screen plays once while the
# player stays on it). The Ogg stream gets a fixed serial number.
file(STRINGS ${SCORE} loopline REGEX "^%loop ")
if(NOT loopline)
  message(FATAL_ERROR "${SCORE}: no '%loop SECONDS' line")
endif()
string(REGEX REPLACE "^%loop +" "" loop "${loopline}")
file(STRINGS ${SCORE} repeatline REGEX "^%repeat ")
set(repeat "")
if(repeatline)
  string(REGEX REPLACE "^%repeat +" "" count "${repeatline}")
  set(repeat repeat ${count})
endif()
get_filename_component(name ${SCORE} NAME_WE)
file(MAKE_DIRECTORY ${WORK})
set(mid ${WORK}/${name}.mid)
set(raw ${WORK}/${name}.raw.wav)
set(cut ${WORK}/${name}.wav)
macro(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${SCORE}: ${what} failed: ${out} ${err}")
  endif()
endmacro()
run(abc2midi ${ABC2MIDI} ${SCORE} 1 -o ${mid} -silent)
if(out MATCHES "Error" OR err MATCHES "Error")
  message(FATAL_ERROR "${SCORE}: abc2midi: ${out} ${err}")
endif()
run(fluidsynth ${FLUIDSYNTH} -n -i -q -R 1 -C 0 -g 0.6 -r 44100 -F ${raw} ${SOUNDFONT} ${mid})
# Second pass only, level to -3 dBFS, 44.1 kHz stereo; the ends are eased
# over a few hundredths of a second so the loop point never clicks.
run(sox ${SOX} -R ${raw} -b 16 ${cut} trim ${loop} ${loop} gain -n -3 fade q 0.02 0 0.08 ${repeat})
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
run(oggenc ${OGGENC} -Q -q 3 --serial ${SERIAL} -o ${OUT}.part ${cut})
file(RENAME ${OUT}.part ${OUT})
