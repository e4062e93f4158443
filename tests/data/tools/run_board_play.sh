#!/usr/bin/env bash
# Plays an adventure level of the built content by hand: run_board_play.sh
# BUILD_DIR WORK_DIR. Two runs of `quillory` (windowed, own folders, straight
# on the first adventure level with the content's "pyramid.txt" layout through
# QUILLORY_TEST_BOARD, board state in QUILLORY_BOARD_STATE, screen state in
# QUILLORY_STATE_DUMP):
#  play:   the banner, the tiles appearing, the help page closed, Shuffle, Hint,
#          a pair taken and undone, Space pauses and the pause panel's button
#          goes on, a jewel found once one shows where no tile covers it, then
#          every pair until the level-complete panel;
#  timeup: the same level with every level time of the first stage set to 0
#          (a copy of the archive with that stage file changed), so the time
#          runs out as play begins and the lose panel comes.
# Each step is checked on the dumps and leaves a screenshot WORK/NN-name.png.
# Writes WORK/result.txt ("ok ..." or the fault). Exit 77 without a display
# or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy
rm -f "$WORK/result.txt"

# prepare DIR SHORT: the game folder, with the content linked (SHORT=1: an
# archive whose first stage has level time 0).
prepare() {
    local game=$1 short=$2
    if [ "$short" = 1 ]; then
        local fixture=$WORK/short
        rm -rf "$fixture"
        mkdir -p "$fixture/stages"
        sed 's/^Time=.*/Time=0/' "$BUILD/content/pak/stages/garden.txt" > "$fixture/stages/garden.txt"
        bash "$HERE/make_fixture_pak.sh" "$BUILD" "$fixture" "$game" >/dev/null || return 1
    else
        mkdir -p "$game"
        for f in main.pak sounddescr sounds; do ln -sf "$BUILD/$f" "$game/$f"; done
    fi
}

windowed_registry

# run PHASE: one game run driven by the python below; its verdict goes to
# WORK/PHASE.txt.
run() {
    local phase=$1 game=$WORK/$1
    rm -rf "$XDG_DATA_HOME"
    export QUILLORY_BOARD_STATE=$WORK/$phase.board.json QUILLORY_STATE_DUMP=$WORK/$phase.state.json
    export QUILLORY_TEST_BOARD=adventure:pyramid.txt
    rm -f "$QUILLORY_BOARD_STATE" "$QUILLORY_STATE_DUMP"
    "$BUILD/quillory" -changedir="$game" > "$WORK/$phase.game.txt" 2>&1 &
    local pid=$!
    python3 - "$WORK" "$BUILD" "$pid" "$phase" <<'PY'
import json, os, subprocess, sys, time
work, build, pid, phase = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
board_file = os.path.join(work, phase + ".board.json")
screen_file = os.path.join(work, phase + ".state.json")
result = os.path.join(work, phase + ".txt")
shots = [0]
resume_pause = [True]

def fail(text):
    shot("fault")
    open(result, "w").write(text + "\n")
    sys.exit(0)

def load(path):
    try:
        return json.load(open(path))
    except Exception:
        return None

def dialogs(d):
    return d["dialogs"]

def wait(pred, what, seconds=120):
    end = time.time() + seconds
    while time.time() < end:
        d = load(board_file)
        if d is not None and pred(d):
            return d
        if d is not None and resume_pause[0] and 103 in dialogs(d):
            # The game lost the focus and paused: Space goes on.
            subprocess.run(["xdotool", "key", "space"])
            time.sleep(0.5)
        try:
            os.kill(pid, 0)
        except OSError:
            fail("the game ended while waiting for " + what)
        time.sleep(0.05)
    fail("timeout: " + what)

def screen(pred, what, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        s = load(screen_file)
        if s is not None and pred(s):
            return s
        time.sleep(0.05)
    fail("timeout: " + what)

def shown(dialog_id):
    # The panel is open and, when it flies, has flown in (fly state 1;
    # -1 for panels that do not fly).
    return lambda s: any(x["id"] == dialog_id and x.get("fly") in (1, -1) for x in s["dialogs"])

def control(s, owner, name):
    # The board lists the hidden "Hint" template before its own hint button:
    # a shown control of the name comes first.
    found = [c for c in s["controls"] if c["owner"] == owner and c["name"] == name]
    if not found:
        fail("no control %s of %s" % (name, owner))
    return sorted(found, key=lambda c: not c["visible"])[0]

def window():
    out = subprocess.run(["xdotool", "search", "--name", r" - 1\.0$"], capture_output=True, text=True).stdout.split()
    return out[-1] if out else None

def shot(name):
    shots[0] += 1
    subprocess.run([os.path.join(build, "tools", "xshot"), "0", "0", "1024", "768",
                    os.path.join(work, "%s-%02d-%s.png" % (phase, shots[0], name))])

def click(x, y):
    subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True)
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x), str(y)])
    time.sleep(0.05)
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x + 1), str(y)])
    subprocess.run(["xdotool", "click", "1"])

def press(c):
    r = c["rect"]
    click(r[0] + r[2] // 2, r[1] + r[3] // 2)

def close_help():
    d = load(board_file)
    if 333 in dialogs(d):
        s = screen(shown(333), "the help page")
        shot("help")
        press(control(s, "dialog 333", "Close"))
        d = wait(lambda d: 333 not in dialogs(d) and d["pause"] == 0, "the help page to close")
    return d

def close_tip(d):
    # A tip (the jewel tip) may lie over the tiles: its Ok closes it. A click
    # lost to the focus (another program on the display, a busy machine) is
    # pressed again.
    if 1024 in dialogs(d):
        s = screen(lambda s: any(c["owner"] == "dialog 1024" for c in s["controls"]), "the tip's controls")
        shot("tip")
        for _ in range(3):
            press(control(s, "dialog 1024", "Ok"))
            end = time.time() + 5
            while time.time() < end:
                d = load(board_file)
                if d is not None and 1024 not in dialogs(d):
                    return d
                if d is not None and resume_pause[0] and 103 in dialogs(d):
                    subprocess.run(["xdotool", "key", "space"])  # paused on a lost focus
                    time.sleep(0.5)
                time.sleep(0.05)
            s = screen(lambda s: any(c["owner"] == "dialog 1024" for c in s["controls"]), "the tip's controls")
        fail("timeout: the tip to close")
    return d

values = {0: 150, 1: 350, 2: 400}

def value(tile):
    return values.get(tile["group"], 500)

def take_pair(d):
    d = close_tip(d)
    a, b = d["pairs"][0]
    tiles = {t["i"]: t for t in d["tile"]}
    before, pearls = d["tiles"], d["pearls"]
    for attempt in range(3):
        click(tiles[a]["x"], tiles[a]["y"])
        try:
            wait(lambda d: d["selected"] == a, "tile %d selected" % a, 5)
            break
        except SystemExit:
            if attempt == 2:
                raise
    click(tiles[b]["x"], tiles[b]["y"])
    d = wait(lambda d: d["tiles"] <= before - 2, "pair %d,%d taken" % (a, b), 10)
    if d["tiles"] != before - 2:
        fail("tiles went from %d to %d" % (before, d["tiles"]))
    if d["pearls"] != pearls + 2 * value(tiles[a]):
        fail("pearls went from %d to %d for a pair of value %d" % (pearls, d["pearls"], value(tiles[a])))
    return d

# Banner, appearance, help page.
d = wait(lambda d: d["state"] == 0, "the level-name banner")
win = window()
if win is None:
    fail("no window")
subprocess.run(["xdotool", "windowmove", "--sync", win, "0", "0"], capture_output=True)
screen(shown(444), "the banner to fly in")
shot("banner")
d = wait(lambda d: d["state"] == 1, "the tiles to appear")
shot("appear")
d = wait(lambda d: d["state"] == 3, "play to begin")
d = close_help()

if phase == "timeup":
    # The time-up picture: a score effect once the time has run out.
    d = wait(lambda d: d["timer"] == "0 : 00" and d["effects"][1] > 0, "the time-up picture")
    shot("timeup")
    d = wait(lambda d: 305 in dialogs(d), "the lose panel")
    s = screen(shown(305), "the lose panel to fly in")
    shot("lose")
    for name in ("NewBoardLbl", "ReplayNewBoard"):
        if not control(s, "dialog 305", name)["visible"]:
            fail("the lose panel hides %s on the first level" % name)
    open(result, "w").write("ok the time ran out into the lose panel\n")
    sys.exit(0)

shot("play")
# Shuffle: the faces move between the places.
faces = {t["i"]: t["kind"] for t in d["tile"]}
s = load(screen_file)
press(control(s, "board", "Shuffle"))
d = wait(lambda d: {t["i"]: t["kind"] for t in d["tile"]} != faces, "the shuffle to deal anew", 30)
shot("shuffle")
s = screen(lambda s: control(s, "board", "Shuffle")["enabled"], "the shuffle to end")
d = wait(lambda d: d["state"] == 3 and d["pairs"], "play after the shuffle")
if d["tiles"] != 64:
    fail("the shuffle left %d tiles" % d["tiles"])
# Hint: a pair is marked and the button recharges.
press(control(s, "board", "Hint"))
d = wait(lambda d: d["marks"] >= 2, "the hint marks", 10)
shot("hint")
s = screen(lambda s: not control(s, "board", "Hint")["enabled"], "the hint button to recharge", 10)
# A pair, then Undo gives the tiles and the pearls back.
before = d
d = take_pair(d)
shot("pair")
press(control(s, "board", "Undo"))
d = wait(lambda d: d["tiles"] == before["tiles"], "the undo", 10)
if d["pearls"] != before["pearls"]:
    fail("undo left pearls %d, before the pair %d" % (d["pearls"], before["pearls"]))
shot("undo")
# Space pauses; the pause panel's button goes on.
resume_pause[0] = False
subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True)
subprocess.run(["xdotool", "key", "space"])
d = wait(lambda d: 103 in dialogs(d) and d["pause"] == 1, "the pause panel", 10)
s = screen(shown(103), "the pause panel to fly in")
shot("pause")
buttons = [c for c in s["controls"] if c["owner"] == "dialog 103" and c["id"] > 0 and c["visible"]]
if not buttons:
    fail("the pause panel has no button")
timer = d["timer"]
press(buttons[0])
d = wait(lambda d: 103 not in dialogs(d) and d["pause"] == 0, "the pause to end", 10)
resume_pause[0] = True
d = wait(lambda d: d["timer"] != timer, "the time to run again", 10)

# A jewel: wait until one shows on a place no tile covers (taking pairs
# while every shown jewel lies under tiles), then click it.
def free_point(d, j):
    x, y, w, h = j[0], j[1], j[2], j[3]
    for py in range(y + 3, y + h - 2, 3):
        for px in range(x + 3, x + w - 2, 3):
            if all(abs(px - t["x"]) > 34 or abs(py - t["y"]) > 40 for t in d["tile"]):
                return px, py
    return None

end = time.time() + 400
found = None
while found is None:
    if time.time() > end:
        fail("no jewel came free")
    d = wait(lambda d: d["state"] == 3 and d["pause"] == 0, "play", 60)
    for k, j in enumerate(d["jewels"]):
        if j[4] > 120 and not j[5]:
            p = free_point(d, j)
            if p is not None:
                found = (k, p)
                break
    if found is None:
        visible = [j for j in d["jewels"] if j[4] > 120 and not j[5]]
        if visible and d["pairs"] and d["tiles"] > 8:
            d = take_pair(d)
        else:
            time.sleep(0.2)
d = close_tip(d)
shot("jewel")
k, (x, y) = found
pearls = d["pearls"]
if d["selected"] != -1:
    fail("a tile is selected before the jewel click")
click(x, y)
d = wait(lambda d: d["jewels"][k][5] == 1, "the jewel to be found", 10)
shot("jewel-found")

# Every pair to the end; the one-pair-left panel is closed and the board
# shuffled when no pair is left.
pairs = 0
while d["tiles"] > 0:
    d = wait(lambda d: d["state"] != 3 or d["pause"] == 0 or 102 in dialogs(d), "play", 30)
    if d["state"] != 3:
        break
    if 102 in dialogs(d):
        s = screen(shown(102), "the one-pair-left panel")
        shot("no-pairs")
        buttons = [c for c in s["controls"] if c["owner"] == "dialog 102" and c["id"] > 0 and c["visible"]]
        press(buttons[0])
        d = wait(lambda d: 102 not in dialogs(d) and d["pause"] == 0, "the one-pair-left panel to close", 10)
    if not d["pairs"]:
        s = load(screen_file)
        faces = {t["i"]: t["kind"] for t in d["tile"]}
        s = screen(lambda s: control(s, "board", "Shuffle")["enabled"], "Shuffle enabled")
        press(control(s, "board", "Shuffle"))
        d = wait(lambda d: d["pairs"] and {t["i"]: t["kind"] for t in d["tile"]} != faces, "a shuffle with pairs", 30)
        continue
    d = take_pair(d)
    pairs += 1
d = wait(lambda d: d["state"] == 8, "the level-complete state")
if d["score"] < d["pearls"]:
    fail("score %d below the pearls %d" % (d["score"], d["pearls"]))
d = wait(lambda d: 15 in dialogs(d), "the level-complete panel")
def revealed(s):
    panel = [c for c in s["controls"] if c["owner"] == "levelcomplete"]
    return panel and panel[0]["alpha"] == 255 and all(v["revealed"] for v in panel[0]["values"])
s = screen(lambda s: shown(15)(s) and revealed(s), "the level-complete panel's figures", 120)
shot("complete")
open(result, "w").write("ok %d pairs after the jewel, pearls %d, score %d\n" % (pairs, d["pearls"], d["score"]))
PY
    terminate $pid
    wait $pid
    echo "exit $?" >> "$WORK/$phase.txt"
}

prepare "$WORK/play" 0 && prepare "$WORK/timeup" 1 || { echo "no game folder" > "$WORK/result.txt"; exit 0; }
run play
run timeup
if head -1 "$WORK/play.txt" | grep -q '^ok' && head -1 "$WORK/timeup.txt" | grep -q '^ok'; then
    { echo ok; cat "$WORK/play.txt" "$WORK/timeup.txt"; } > "$WORK/result.txt"
else
    cat "$WORK/play.txt" "$WORK/timeup.txt" > "$WORK/result.txt"
fi
exit 0
