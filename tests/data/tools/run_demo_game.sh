#!/usr/bin/env bash
# A played game recorded and replayed: run_demo_game.sh BUILD_DIR WORK_DIR.
#
# The game runs windowed on a first level with a story page before it and
# the fifteen-puzzle (type 2) after it (minigame_level_pak.sh), a fresh
# player starting there (QUILLORY_TEST_BOARD). Recorded with
# "-record -demofile=WORK/game.dmo" and the loading held back three seconds
# (QUILLORY_SLOW_LOADING), so that the replay loads sooner than the recording
# did: the driver waits for the loading to end,
# skips the story page, slides a tile of the puzzle and skips it, takes
# three pairs off the board by real clicks and closes the game with Alt+F4.
# Then "-play" replays the file until the recorded close. Both runs log every
# state dump they write (QUILLORY_STATE_LOG: WORK/rec.log, WORK/play.log).
#
# Writes WORK/result.txt ("ok ..." or the fault of the recorded run),
# WORK/rec_exit.txt and WORK/play_exit.txt ("exit CODE", "hung" for a replay
# that did not end in twice the recording's time and a minute), and the programs' output in
# WORK/rec.txt and WORK/play.txt. Exit 77 without a display or xdotool.
set -u
. "$(dirname "$0")/x_driver.sh"
TYPE=2
bash "$HERE/minigame_level_pak.sh" "$BUILD" "$GAME" "$TYPE" || exit 1
windowed_registry
export QUILLORY_STATE_DUMP=$WORK/state.json QUILLORY_BOARD_STATE=$WORK/board.json
export QUILLORY_TEST_BOARD=adventure:board16.txt
DEMO=$WORK/game.dmo

# ---- the recorded run, its loading held back three seconds: the replay
# loads sooner than the recording did
rm -f "$QUILLORY_STATE_DUMP" "$QUILLORY_BOARD_STATE"
started=$(date +%s)
QUILLORY_SLOW_LOADING=3000 QUILLORY_STATE_LOG=$WORK/rec.log "$BUILD/quillory" -changedir="$GAME" -record \
    "-demofile=$DEMO" > "$WORK/rec.txt" 2>&1 &
pid=$!
PYTHONPATH=$HERE python3 - "$WORK" "$BUILD" "$pid" "$TYPE" <<'PY'
import subprocess, sys, time
import minigame_driver as md

s, type_ = md.game_session(sys.argv)

def take_pair(b):
    a, c = b["pairs"][0]
    tiles = {t["i"]: t for t in b["tile"]}
    before = b["tiles"]
    s.act(lambda: s.click(tiles[a]["x"], tiles[a]["y"]), lambda b: b["selected"] == a, "select tile %d" % a,
          source="board")
    return s.act(lambda: s.click(tiles[c]["x"], tiles[c]["y"]), lambda b: b["tiles"] <= before - 2,
                 "take tiles %d, %d" % (a, c), source="board")

try:
    md.skip_story_pages(s, type_)
    s.wait(lambda g: g["type"] == type_ and g.get("alpha", 255) == 255, "minigame %d to show" % type_, 120)
    end = md.play(s, type_)
    s.wait(lambda b: b["minigame"]["reports"] >= 1, "the board to hear of the end", 300, "board")
    b = s.wait(lambda b: b["state"] == 3 and b["tiles"] > 0, "the level to go on", 300, "board")
    # The first level's help page opens a moment after play begins.
    if s.poll(lambda b: 333 in b["dialogs"], 10, "board") is not None:
        s.wait(lambda d: (s.control(d, "dialog 333", "Close") or {}).get("visible"), "the help page", 30, "dump")
        md.close_help_page(s)
    for _ in range(3):
        b = take_pair(s.board())
    s.focus()
    subprocess.run(["xdotool", "key", "--window", s.window(), "alt+F4"])
    end_wait = time.time() + 60
    while s.alive() and time.time() < end_wait:
        time.sleep(0.1)
    s.result("ok %s, %d tiles left, %d clicks" % (end, b["tiles"], s.clicks))
except md.Fault as e:
    s.result(str(e))
PY
for i in $(seq 600); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
kill -0 $pid 2>/dev/null && terminate $pid
wait $pid
echo "exit $?" > "$WORK/rec_exit.txt"
# The replay takes as long as the recording; twice that and a minute more
# is a replay that stands still.
limit=$(( ($(date +%s) - started) * 20 + 600 ))

# ---- the replay: it ends by itself with the recorded close
QUILLORY_STATE_LOG=$WORK/play.log "$BUILD/quillory" -changedir="$GAME" -play "-demofile=$DEMO" \
    > "$WORK/play.txt" 2>&1 &
pid=$!
code=hung
for i in $(seq $limit); do
    if ! kill -0 $pid 2>/dev/null; then
        wait $pid
        code="exit $?"
        break
    fi
    sleep 0.1
done
if [ "$code" = hung ]; then
    terminate $pid
    wait $pid
fi
echo "$code" > "$WORK/play_exit.txt"
exit 0
