#!/usr/bin/env bash
# The hidden-object rooms in the minigame host, played with real clicks from
# its state dump (minigame_driver.py): run_ispy.sh BUILD_DIR WORK_DIR.
#   10 (the greenhouse): a hint (H, the board's hint key), every listed object
#      clicked on a pixel of its own picture, the room-cleared message waited
#      for (it opens once every flight has ended) and closed with Enter.
#   11 (the study): the same with a hint cell's hint, the message closed with
#      a click on its Ok button.
#   11skip: one object found, then S (the board's skip) while it still flies:
#      the game reports at once and no message opens after the flight.
# For each run R (10, 11, 11skip): WORK/R.out (the host's lines), WORK/R.end.json
# (the last dump), WORK/R.steps.txt; screenshots WORK/T.room.png, T.hint.png,
# T.flying.png and T.message.png for T = 10 and 11. WORK/result.txt holds
# "ok" or the fault. Exit 77 without a display or xdotool.
set -u
. "$(dirname "$0")/x_driver.sh"
# GAME: the built content without the 3D card list: the host draws in 2D
# mode. In 3D mode a sanitised build draws each sparkle of the trails through
# the software triangles, and one found item's flight takes most of a minute.
mkdir -p "$GAME"
for f in main.pak sounddescr sounds; do ln -sf "$BUILD/$f" "$GAME/$f"; done
rm -f "$WORK/result.txt"

for run in 10 11 11skip; do
    type=${run%skip}
    export QUILLORY_STATE_DUMP=$WORK/$run.json
    rm -f "$QUILLORY_STATE_DUMP" "$WORK/steps.txt"
    "$BUILD/tools/minigamehost" "$type" -changedir="$GAME" > "$WORK/$run.out" 2>&1 &
    pid=$!
    PYTHONPATH=$HERE python3 - "$WORK" "$BUILD" "$pid" "$run" <<'PY'
import os, sys
import minigame_driver as md

work, build, pid, run = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
out = os.path.join(work, run + ".out")
s = md.Session(work, build, pid, os.path.join(work, run + ".json"), True)
s.type = int(run.rstrip("skip"))

def lines(text):
    return open(out).read().splitlines().count(text)

try:
    s.wait(lambda g: g["running"] == 1 and g["remaining"] > 0, "the room", 300)
    s.focus()
    if run == "11skip":
        end = md.ispy_skip_in_flight(s)
    else:
        end = md.ispy_clear(s, "Return" if run == "10" else "Ok", cell=run == "11")
        s.wait(lambda g: g["reports"] == 1, "the report", 60)
    # The host prints each report; a second one must not follow.
    s.poll(lambda g: False, 1.0)
    if lines("finished " + end) != 1 or lines("finished solved") + lines("finished skipped") != 1:
        raise md.Fault("reports: " + open(out).read())
except md.Fault as e:
    open(os.path.join(work, "result.txt"), "a").write("%s: %s\n" % (run, e))
    sys.exit(1)
PY
    status=$?
    cp "$QUILLORY_STATE_DUMP" "$WORK/$run.end.json" 2>/dev/null
    mv "$WORK/steps.txt" "$WORK/$run.steps.txt" 2>/dev/null
    terminate $pid
    wait $pid
    [ $status -eq 0 ] || exit 1
done
echo ok > "$WORK/result.txt"
exit 0
