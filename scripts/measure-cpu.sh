#!/usr/bin/env bash
# What the game costs the machine: scripts/measure-cpu.sh [BUILD_DIR].
# Builds the Release game with its content (BUILD_DIR, default "build", the
# folder play.sh uses), starts a private Xvfb (MEASURE_SCREEN, default
# 1280x1024) and runs, one after the other:
#   menu        quillory in full screen on its main menu (a player made first),
#   menu-window the same in a 1024 x 768 window,
#   board       quillory in full screen on the first adventure level in play
#               (QUILLORY_TEST_BOARD, the help page closed),
#   board-menu  the same board with the in-game menu (Escape) over it, once it
#               has flown in,
#   story       quillory in full screen on a story page before a level (the
#               fixture of tests/data/tools/minigame_level_pak.sh: one page
#               whose text is typed whole, then held), once its text is whole,
#   minigame    tools/minigamehost on a minigame (MEASURE_MINIGAME, default 0,
#               the jigsaw) once it has faded in and its tip is closed.
# Each is left to settle for 3 s, then sampled for MEASURE_SECONDS (20): the
# process's CPU ticks from /proc (every thread) as % of one core, the frames
# presented per second and the updates per second (the QUILLORY_FRAME_STATS
# hook), the display refresh the game works with, and the resident memory.
# MEASURE_ONLY="menu board" limits the runs; MEASURE_BUILT=1 measures the game
# already built in BUILD_DIR as it is (any build type). Not a test: it prints
# figures.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build}
SECONDS_EACH=${MEASURE_SECONDS:-20}
SCREEN=${MEASURE_SCREEN:-1280x1024}
ONLY=${MEASURE_ONLY:-menu menu-window board board-menu story minigame}

if [ "${MEASURE_BUILT:-0}" != 1 ]; then
    bash scripts/deps.sh
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j "$(nproc)" --target quillory content minigamehost >/dev/null
fi
BUILD=$(cd "$BUILD" && pwd)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/measure-cpu.XXXXXX")
XVFB_PID=
GAME_PID=
cleanup() {
    [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# private_xvfb and windowed_registry, as the X drivers have them.
. "$ROOT/tests/data/tools/x_helpers.sh"
# A private Xvfb on a free display number of our own.
private_xvfb 90 140 "$SCREEN" "$WORK/xvfb.txt" 50 || { echo "Xvfb did not start"; cat "$WORK/xvfb.txt"; exit 1; }

export SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QUILLORY_FRAME_STATS=$WORK/frames.json QUILLORY_STATE_DUMP=$WORK/state.json

# measure NAME MODE PROGRAM ARGS...: runs the program, lets the driver below
# bring it to its state (MODE: menu, board, board-menu, story or minigame),
# samples it and
# prints one line.
measure() {
    local name=$1 mode=$2
    shift 2
    rm -f "$QUILLORY_FRAME_STATS" "$QUILLORY_STATE_DUMP" "${QUILLORY_BOARD_STATE:-/nonexistent}"
    "$@" >"$WORK/$name.out" 2>&1 &
    GAME_PID=$!
    PYTHONPATH=$ROOT/tests/data/tools python3 - "$name" "$mode" "$GAME_PID" "$SECONDS_EACH" <<'PY' || true
import os, subprocess, sys, time
from game_driver import read
name, mode, pid, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
dump, board_dump = os.environ["QUILLORY_STATE_DUMP"], os.environ.get("QUILLORY_BOARD_STATE")
frames = os.environ["QUILLORY_FRAME_STATS"]

def wait(pred, path, what, limit=180):
    end = time.time() + limit
    while time.time() < end:
        d = read(path)
        if d is not None and pred(d):
            return d
        try:
            os.kill(pid, 0)
        except OSError:
            sys.exit("%-12s the program ended while waiting for %s" % (name, what))
        time.sleep(0.1)
    sys.exit("%-12s timeout waiting for %s" % (name, what))

def key(k):
    subprocess.run(["xdotool", "key", k], capture_output=True)

def click_control(s, c):
    # Control rectangles are logical (1024 x 768); the window's presentation
    # rectangle places them on the screen.
    r, w = c["rect"], s["window"]["rect"]
    x = w[0] + (r[0] + r[2] // 2) * w[2] // 1024
    y = w[1] + (r[1] + r[3] // 2) * w[3] // 768
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], capture_output=True)

if mode == "menu":
    s = wait(lambda d: d["screen"] == "menu" or any(x["id"] == 101 for x in d["dialogs"]), dump, "the menu")
    if any(x["id"] == 101 for x in s["dialogs"]):
        wait(lambda d: any(x["id"] == 101 and x["fly"] == 1 for x in d["dialogs"]), dump, "the name dialog")
        subprocess.run(["xdotool", "type", "--delay", "50", "Ada"], capture_output=True)
        key("Return")
    wait(lambda d: d["screen"] == "menu" and not d["dialogs"], dump, "the menu without panels")
elif mode == "story":
    wait(lambda d: d["state"] == 14, board_dump, "the story page")
    time.sleep(6)  # its text typed whole (20 letters a second)
elif mode in ("board", "board-menu"):
    wait(lambda d: d["state"] == 3, board_dump, "play to begin")
    for _ in range(20):
        b = read(board_dump)
        if b is not None and not b["dialogs"]:
            break
        s = read(dump)
        if s is not None:
            # Close the help page, a tip (their buttons) or the pause panel.
            for c in s["controls"]:
                if c["name"] in ("Close", "Ok") and c["visible"] and c["owner"].startswith("dialog"):
                    click_control(s, c)
                    break
            else:
                if b is not None and 103 in b["dialogs"]:
                    key("space")
        time.sleep(1.5)
    if mode == "board-menu":
        key("Escape")
        wait(lambda d: any(x["id"] == 55 and x["fly"] == 1 for x in d["dialogs"]), dump, "the in-game menu")
else:
    wait(lambda d: any(c.get("owner") == "minigame" and c.get("alpha") == 255 for c in d["controls"]),
         dump, "the minigame to show")
    time.sleep(1)
    key("c")  # the rules tip's Ok

time.sleep(3)

def ticks():
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime

def rss_kb():
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0

hz = os.sysconf("SC_CLK_TCK")
f0, t0, w0 = read(frames), ticks(), time.time()
time.sleep(seconds)
f1, t1, w1 = read(frames), ticks(), time.time()
cpu = 100.0 * (t1 - t0) / hz / (w1 - w0)
if f0 is None or f1 is None or f1["ms"] == f0["ms"]:
    fps = ups = float("nan")
    refresh = 0
else:
    span = (f1["ms"] - f0["ms"]) / 1000.0
    fps = (f1["draws"] - f0["draws"]) / span
    ups = (f1["updates"] - f0["updates"]) / span
    refresh = f1["refresh"]
print("%-12s cpu %6.1f %%   frames/s %6.1f   updates/s %6.1f   refresh %3d Hz   rss %4d MB"
      % (name, cpu, fps, ups, refresh, rss_kb() // 1024))
PY
    kill -TERM "$GAME_PID" 2>/dev/null || true
    for i in $(seq 50); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
    GAME_PID=
}

echo "screen $SCREEN, $SECONDS_EACH s each, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
cd "$BUILD"
for run in $ONLY; do
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    case $run in
    menu) measure menu menu ./quillory ;;
    menu-window) windowed_registry; measure menu-window menu ./quillory ;;
    board | board-menu)
        QUILLORY_BOARD_STATE=$WORK/board.json QUILLORY_TEST_BOARD=adventure:pyramid.txt \
            measure $run $run ./quillory ;;
    story)
        bash "$ROOT/tests/data/tools/minigame_level_pak.sh" "$BUILD" "$WORK/story" 0 >"$WORK/story.pak.txt" 2>&1 ||
            { echo "story        the fixture was not made"; cat "$WORK/story.pak.txt"; continue; }
        QUILLORY_BOARD_STATE=$WORK/board.json QUILLORY_TEST_BOARD=adventure:board16.txt \
            measure story story ./quillory -changedir="$WORK/story" ;;
    minigame) measure minigame minigame ./tools/minigamehost "${MEASURE_MINIGAME:-0}" -changedir="$BUILD" ;;
    *) echo "unknown run $run" ;;
    esac
done
