#!/usr/bin/env bash
# Minigames in the minigame host, driven by its state dump:
# run_minigame.sh BUILD_DIR WORK_DIR [TYPE...] (default 0 1 2 5 6).
# The moves are minigame_driver.py's: type 0 is solved by neighbour swaps,
# type 1 by turning every piece upright, type 5 by swaps and right-click
# turns; type 2 slides one tile and is skipped, type 6 swaps two pieces and
# is skipped; type 9 has every stone dragged into a socket, type 4 collects
# and delivers a pollen and is skipped, type 12 is cleared pair by pair.
# For each type T: WORK/T.out (the host's lines), WORK/T.dealt.json and .png
# (the game as it shows), WORK/T.end.json (the last dump), T.result ("ok ..."
# or the fault); screenshots of the turning board (1.turning.png), of
# finished games (T.finished.png), of the amulet's show (9.show.png), of the
# girl with a load and after its delivery (4.load.png, 4.delivered.png) and
# of a half-cleared memory board (12.half.png). Exit 77 without a display or
# xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
TYPES=${*:-0 1 2 5 6}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export QUILLORY_STATE_DUMP=$WORK/state.json SDL_AUDIODRIVER=dummy
cd "$BUILD"
status=0
for t in $TYPES; do
    rm -f "$QUILLORY_STATE_DUMP"
    ./tools/minigamehost "$t" -changedir="$BUILD" > "$WORK/$t.out" 2>&1 &
    pid=$!
    PYTHONPATH=$HERE python3 - "$WORK" "$BUILD" "$pid" "$t" <<'PY'
import json, os, sys
import minigame_driver as md

work, build, pid, type_ = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
s = md.Session(work, build, pid, os.path.join(work, "state.json"), True)

def result(text):
    open(os.path.join(work, "%d.result" % type_), "w").write(text + "\n")

try:
    s.wait(lambda g: g.get("alpha") == 255, "the board to show", 300)
    s.focus()
    s.shot("%d.dealt" % type_)
    end = md.play(s, type_)
    # A picture puzzle's board solved; another game's finishing show begun.
    s.wait(lambda g: g["state"] == 2 if "cells" in g else g["phase"] >= 1, "the game to be finished", 300)
    s.shot("%d.finished" % type_)
    # The amulet's show runs 650 ticks, the memory board fades out after its burst.
    s.wait(lambda g: g["reports"] == 1, "the report", 300)
    result("ok %s, %d clicks" % (end, s.clicks))
except md.Fault as e:
    result(str(e))
d = s.state()
if d is not None:
    json.dump(d, open(os.path.join(work, "%d.end.json" % type_), "w"))
PY
    terminate $pid
    wait $pid
    grep -q '^ok' "$WORK/$t.result" || { cat "$WORK/$t.result"; status=1; }
done
exit $status
