#!/usr/bin/env bash
# The pointer leaving the picture into the black bands of a full screen on a
# 5:4 desktop: run_letterbox_exit.sh BUILD_DIR WORK_DIR. The game (full screen,
# its default) on a private Xvfb of 1280 x 1024 without a window manager, straight
# on the first adventure level (QUILLORY_TEST_BOARD, the content's
# "pyramid.txt"); the pointer goes onto the lowest free tile with real X
# motion, then straight down into the band below the picture, back onto the
# tile and up into the band above. On the tile the board's dump
# (QUILLORY_BOARD_STATE) must show it lit (hovered), in a band no tile lit.
# WORK/result.txt holds "ok ..." lines or the fault; WORK/lit.png and
# WORK/band.png are the screen with the pointer on the tile and below the
# picture. Exit 77 without Xvfb or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
# private_xvfb, private_game_needs.
. "$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"
private_game_needs "$BUILD"
private_xvfb 150 250 1280x1024 "$WORK/xvfb.txt" 100 || exit 77
trap 'kill "$XVFB_PID" 2>/dev/null' EXIT
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" "$WORK/game" && chmod 700 "$XDG_RUNTIME_DIR"
for f in main.pak sounddescr sounds; do ln -sf "$BUILD/$f" "$WORK/game/$f"; done
export QUILLORY_BOARD_STATE=$WORK/board.json QUILLORY_STATE_DUMP=$WORK/state.json
export QUILLORY_TEST_BOARD=adventure:pyramid.txt
rm -f "$QUILLORY_BOARD_STATE" "$QUILLORY_STATE_DUMP" "$WORK/result.txt"
"$BUILD/quillory" -changedir="$WORK/game" > "$WORK/game.txt" 2>&1 &
pid=$!
python3 - "$WORK" "$BUILD" "$pid" <<'PY'
import json, os, subprocess, sys, time
work, build, pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
board_file, screen_file = os.path.join(work, "board.json"), os.path.join(work, "state.json")
result = open(os.path.join(work, "result.txt"), "w")

def fail(text):
    result.write(text + "\n")
    sys.exit(0)

def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except Exception:
        return None

def wait(path, pred, what, seconds=120):
    end = time.time() + seconds
    while time.time() < end:
        d = load(path)
        try:
            if d is not None and pred(d):
                return d
        except (KeyError, IndexError, TypeError):
            pass
        try:
            os.kill(pid, 0)
        except OSError:
            fail("the game ended while waiting for " + what)
        time.sleep(0.05)
    d = load(path)
    fail("timeout: %s (hovered %s)" % (what, d.get("hovered") if d else None))

def point(s, x, y):
    r = s["window"]["rect"]
    return int(r[0] + x * r[2] / 1024), int(r[1] + y * r[3] / 768)

def move(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)])

def shot(name):
    subprocess.run([os.path.join(build, "tools", "xshot"), "0", "0", "1280", "1024", os.path.join(work, name)])

wait(board_file, lambda d: d["state"] == 3, "play")
s = wait(screen_file, lambda s: not s["window"]["windowed"] and s["window"]["rect"] == [0, 32, 1280, 960],
         "full screen with bands above and below")
d = load(board_file)
if 333 in d["dialogs"]:  # the help page of a first play
    s = wait(screen_file, lambda s: any(c["owner"] == "dialog 333" and c["name"] == "Close" for c in s["controls"]),
             "the help page")
    c = next(c for c in s["controls"] if c["owner"] == "dialog 333" and c["name"] == "Close")
    x, y = point(s, c["rect"][0] + c["rect"][2] // 2, c["rect"][1] + c["rect"][3] // 2)
    move(x, y)
    time.sleep(0.05)
    move(x + 1, y)
    subprocess.run(["xdotool", "click", "1"])
    wait(board_file, lambda d: 333 not in d["dialogs"] and d["pause"] == 0, "the help page to close")
d = load(board_file)
tile = max((t for t in d["tile"] if t["free"]), key=lambda t: t["y"])
tx, ty = point(s, tile["x"], tile["y"])
for band, by in (("below", 1010), ("above", 12)):
    move(tx, ty)
    time.sleep(0.05)
    move(tx + 1, ty)
    wait(board_file, lambda d: d["hovered"] == tile["i"], "tile %d lit under the pointer" % tile["i"], 10)
    result.write("ok tile %d lit\n" % tile["i"])
    if band == "below":
        time.sleep(0.3)
        shot("lit.png")
    move(tx + 1, by)
    wait(board_file, lambda d: d["hovered"] == -1, "no tile lit with the pointer in the band %s the picture" % band, 10)
    result.write("ok dark with the pointer %s the picture\n" % band)
    if band == "below":
        time.sleep(0.3)
        shot("band.png")
PY
terminate "$pid"
wait "$pid"
echo "exit $?" >> "$WORK/result.txt"
grep -q "^ok dark with the pointer above" "$WORK/result.txt"
