#!/usr/bin/env bash
# Plays a level of the game with real clicks: run_board.sh BUILD_DIR WORK_DIR.
# The game starts windowed in a copy of the built content plus the 16-tile
# layout of tests/data/boardscreen, straight on the first free-play level
# (QUILLORY_TEST_BOARD), and writes its board state (QUILLORY_BOARD_STATE).
# The driver clicks both tiles of a pair from the state until the board is
# clear, checking after each pair that two tiles went and the pearls rose by
# twice the pair's value; it lets more than 2.5 s of game time go by after
# every third pair, so no combo adds to the score. Writes WORK/result.txt ("ok" or the fault),
# WORK/play.png (the board in play) and WORK/clear.png. Exit 77 without a
# display or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy
GAME=$WORK/game
mkdir -p "$GAME/Layouts"
# No 3D card list: the game draws in 2D mode, the quicker one in a
# sanitised build.
for f in main.pak sounddescr sounds; do ln -sf "$BUILD/$f" "$GAME/$f"; done
cp "$HERE/../boardscreen/Layouts/board16.txt" "$GAME/Layouts/"
windowed_registry
export QUILLORY_BOARD_STATE=$WORK/board.json QUILLORY_TEST_BOARD=simple:board16.txt
rm -f "$QUILLORY_BOARD_STATE"
"$BUILD/quillory" -changedir="$GAME" > "$WORK/game.txt" 2>&1 &
pid=$!
python3 - "$WORK" "$BUILD" "$pid" <<'PY'
import json, os, subprocess, sys, time
work, build, pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
state_file = os.path.join(work, "board.json")
result = os.path.join(work, "result.txt")

def fail(text):
    open(result, "w").write(text + "\n")
    sys.exit(0)

def state():
    try:
        return json.load(open(state_file))
    except Exception:
        return None

def wait(pred, what, seconds=300):
    end = time.time() + seconds
    while time.time() < end:
        d = state()
        if d is not None and pred(d):
            return d
        if d is not None and 103 in d["dialogs"]:
            # The game lost the focus and paused: Space goes on.
            subprocess.run(["xdotool", "key", "space"])
            time.sleep(0.5)
        try:
            os.kill(pid, 0)
        except OSError:
            fail("the game ended while waiting for " + what)
        time.sleep(0.05)
    fail("timeout: " + what)

def seconds(d):
    m, s = d["timer"].split(" : ")
    return int(m) * 60 + int(s)

def window():
    out = subprocess.run(["xdotool", "search", "--name", r" - 1\.0$"], capture_output=True, text=True).stdout.split()
    return out[-1] if out else None

def shot(name):
    subprocess.run([os.path.join(build, "tools", "xshot"), "0", "0", "1024", "768", os.path.join(work, name)])

def click(win, x, y):
    subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True)
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x), str(y)])
    time.sleep(0.05)
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x + 1), str(y)])
    subprocess.run(["xdotool", "click", "1"])

values = {0: 150, 1: 350, 2: 400}
d = wait(lambda d: d["state"] == 3, "play to begin")
win = window()
if win is None:
    fail("no window")
subprocess.run(["xdotool", "windowmove", "--sync", win, "0", "0"], capture_output=True)
time.sleep(0.5)
shot("play.png")
pairs = 0
while d["tiles"] > 0:
    if not d["pairs"]:
        fail("no pair left with %d tiles" % d["tiles"])
    a, b = d["pairs"][0]
    tiles = {t["i"]: t for t in d["tile"]}
    before, pearls = d["tiles"], d["pearls"]
    value = values.get(tiles[a]["group"], 500)
    for attempt in range(3):
        click(win, tiles[a]["x"], tiles[a]["y"])
        try:
            wait(lambda d: d["selected"] == a, "tile %d selected" % a, 5)
            break
        except SystemExit:
            if attempt == 2:
                raise
    click(win, tiles[b]["x"], tiles[b]["y"])
    d = wait(lambda d: d["tiles"] <= before - 2, "pair %d,%d taken" % (a, b), 10)
    if d["tiles"] != before - 2:
        fail("tiles went from %d to %d" % (before, d["tiles"]))
    if d["pearls"] != pearls + 2 * value:
        fail("pearls went from %d to %d for a pair of value %d" % (pearls, d["pearls"], value))
    pairs += 1
    if d["tiles"] > 0 and pairs % 3 == 0:
        # A fourth quick pair would start a combo: more than 2.5 s go by.
        start = seconds(d)
        d = wait(lambda d: seconds(d) >= start + 4 or d["state"] != 3, "a pause between pairs")
d = wait(lambda d: d["state"] == 8, "the level-complete state")
if d["score"] != d["pearls"]:
    fail("score %d, pearls %d" % (d["score"], d["pearls"]))
time.sleep(0.3)
shot("clear.png")
open(result, "w").write("ok %d pairs, pearls %d\n" % (pairs, d["pearls"]))
PY
terminate $pid
wait $pid
echo "exit $?" > "$WORK/exit.txt"
exit 0
