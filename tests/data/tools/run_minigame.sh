#!/usr/bin/env bash
# The picture puzzles in the minigame host, driven by its state dump:
# run_minigame.sh BUILD_DIR WORK_DIR. Type 0 is solved by neighbour swaps,
# type 1 by turning every piece upright, type 5 by swaps and right-click
# turns; type 2 slides one tile and is skipped, type 6 swaps two pieces and
# is skipped. For each type T: WORK/T.out (the host's lines), WORK/T.dealt.json
# and .png (the dealt board), WORK/T.end.json (the last dump); screenshots of
# the turning board (1.turning.png) and of finished boards (T.finished.png).
# Exit 77 without a display or xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
export QUILLORY_STATE_DUMP=$WORK/state.json SDL_AUDIODRIVER=dummy
cd "$BUILD"

q() { python3 - "$QUILLORY_STATE_DUMP" "$1" <<'PY' 2>/dev/null
import json, sys
try:
    d = json.load(open(sys.argv[1]))
except Exception:
    print(""); sys.exit(1)
g = [x for x in d["controls"] if x.get("owner") == "minigame"]
g = g[0] if g else {}
def homes():
    return [c[0] for c in g["cells"]]
def next_swap():
    # The neighbour swap that brings the first misplaced piece towards its
    # cell: along its row first, then up its column, never through a cell
    # already in order.
    c, h = g["cols"], homes()
    for i in range(len(h)):
        if h[i] != i:
            j = h.index(i)
            if j // c == i // c or j % c > i % c: n = j - 1
            elif j % c < i % c: n = j + 1
            else: n = j - c
            return "%d %d %d %d" % (j % c, j // c, n % c, n // c)
    return ""
def next_any():
    c, h = g["cols"], homes()
    for i in range(len(h)):
        if h[i] != i:
            j = h.index(i)
            return "%d %d %d %d" % (i % c, i // c, j % c, j // c)
    return ""
v = eval(sys.argv[2])
print(v if not isinstance(v, bool) else int(v))
PY
}
until_true() { for i in $(seq 1500); do [ "$(q "$1")" = 1 ] && return 0; sleep 0.1; done; echo "timeout: $1"; kill $pid; exit 1; }
# shot NAME: the host's window as WORK/NAME.png (a pixel per game point), the dump beside it.
shot() {
    eval "$(xdotool getwindowgeometry --shell "$win")"
    "$BUILD/tools/xshot" "$X" "$Y" 1024 768 "$WORK/$1.png"
    cp "$QUILLORY_STATE_DUMP" "$WORK/$1.json"
}
# click COL ROW [BUTTON]: clicks the middle of that cell of the grid (the
# host runs in a window of the game's size: window points are game points).
click() {
    local x y
    x=$(q "g['origin'][0] + $1 * g['cell'][0] + g['cell'][0] // 2")
    y=$(q "g['origin'][1] + $2 * g['cell'][1] + g['cell'][1] // 2")
    xdotool mousemove --window "$win" "$x" "$y" click "${3:-1}"
}
idle() { until_true "g['state'] == 0 and g['selected'] == [-1, -1]"; }
start() {
    rm -f "$QUILLORY_STATE_DUMP"
    ./tools/minigamehost "$1" -changedir="$BUILD" > "$WORK/$1.out" 2>&1 &
    pid=$!
    until_true "g.get('alpha') == 255"
    win=$(xdotool search --name " - 1\.0$" | tail -1)
    xdotool windowfocus --sync "$win"
    sleep 0.3
    shot "$1.dealt"
    xdotool key c
}
stop() {
    cp "$QUILLORY_STATE_DUMP" "$WORK/$1.end.json"
    kill -TERM $pid
    wait $pid
}
# swap_until NEXT: clicks the pair of cells the dump's NEXT() names, after
# each swap waits for the board to rest, until NEXT() names none.
swap_until() {
    local s
    for n in $(seq 200); do
        s=$(q "$1()")
        [ -z "$s" ] && return 0
        set -- "$1" $s
        xdotool key c  # a tip over the board would take the clicks
        click $2 $3; click $4 $5
        # A lost second click leaves a selection: the next round clicks both
        # again. The last swap leaves the board solved (2), not resting (0).
        until_true "g['state'] in (0, 2)"
    done
}

# ---- 0: neighbour swaps until solved
start 0
swap_until next_swap
until_true "g['state'] == 2"
sleep 0.3
shot 0.finished
until_true "g['reports'] == 1"
stop 0

# ---- 1: turning neighbour-swap jigsaw, every piece turned upright
start 1
cells=$(q "' '.join('%d,%d,%d' % (i % g['cols'], i // g['cols'], (4 - c[1]) % 4) for i, c in enumerate(g['cells']))")
first=1
for c in $cells; do
    IFS=, read -r col row k <<< "$c"
    # Clicks on one piece are kept apart by more than the double-click time.
    for t in $(seq "$k"); do click $col $row; sleep 0.6; done
    if [ $first = 1 ] && [ "$k" -gt 0 ]; then sleep 0.15; shot 1.turning; first=0; fi
done
until_true "g['state'] == 2"
until_true "g['reports'] == 1"
stop 1

# ---- 2: one tile slides into the empty cell, then skip
start 2
e=$(q "g['empty']")
col=$((e % $(q "g['cols']"))); row=$((e / $(q "g['cols']")))
if [ $col -gt 0 ]; then click $((col - 1)) $row; else click $((col + 1)) $row; fi
until_true "g['empty'] != $e and g['state'] == 0"
xdotool key s
until_true "g['state'] == 2"
sleep 0.3
shot 2.finished
until_true "g['reports'] == 1"
stop 2

# ---- 5: any-swap with turning: swaps, then right clicks
start 5
swap_until next_any
cells=$(q "' '.join('%d,%d,%d' % (i % g['cols'], i // g['cols'], (4 - c[1]) % 4) for i, c in enumerate(g['cells']))")
for c in $cells; do
    IFS=, read -r col row k <<< "$c"
    for t in $(seq "$k"); do click $col $row 3; sleep 0.05; done
done
until_true "g['state'] == 2"
sleep 0.3
shot 5.finished
until_true "g['reports'] == 1"
stop 5

# ---- 6: one any-swap, then skip
start 6
click 0 0; click 3 2
until_true "g['state'] == 1"
idle
xdotool key s
until_true "g['reports'] == 1"
stop 6
exit 0
