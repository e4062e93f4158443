#!/usr/bin/env bash
# Drives uisample on the UI test data with real X input and takes a
# screenshot of its window: run_uisample.sh BUILD_DIR WORK_DIR.
# Writes WORK/out.txt (the sample's events), WORK/shot.png (after the
# clicks and the drag) and WORK/exit.txt. Exit 77 when there is no display
# or no xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
DATA=$(cd "$(dirname "$0")/../ui" && pwd)
OUT=$WORK/out.txt

# The sample's visible window (waits up to five seconds: the window may be
# made again while the display starts).
window() {
    local w i
    for i in $(seq 50); do
        w=$(xdotool search --onlyvisible --name "^UI Sample - " 2>/dev/null | head -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# until_line PATTERN ACTION...: focuses the window and runs the ACTION with
# the window's position until OUT holds one more line matching PATTERN (at
# most three tries; another program may take the focus meanwhile).
until_line() {
    local pattern=$1
    shift
    local before tries=0
    before=$(grep -c "$pattern" "$OUT")
    while [ $tries -lt 3 ]; do
        local win
        win=$(window)
        xdotool windowfocus --sync "$win" 2>/dev/null || true
        eval "$(xdotool getwindowgeometry --shell "$win")"
        "$@" "$X" "$Y"
        local waited=0
        while [ $waited -lt 20 ]; do
            sleep 0.1
            [ "$(grep -c "$pattern" "$OUT")" -gt "$before" ] && return 0
            waited=$((waited + 1))
        done
        tries=$((tries + 1))
    done
    return 1
}

# Positions are the controls' centres in the window (UI/sample.txt).
click_at() { xdotool mousemove $(($3 + $1)) $(($4 + $2)) sleep 0.2 click 1; }
click_play() { click_at 100 90 "$@"; }
click_sound() { click_at 52 152 "$@"; }
drag_volume() {
    xdotool mousemove $(($1 + 48)) $(($2 + 202)) sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove $(($1 + 120)) $(($2 + 202)) sleep 0.2 mousemove $(($1 + 200)) $(($2 + 202)) \
        sleep 0.2 mouseup 1
}
press_escape() { xdotool key Escape; }

"$BUILD/tools/uisample" "$DATA" UI/sample.txt > "$OUT" 2> "$WORK/err.txt" &
pid=$!
timeout 20 xdotool search --sync --name "^UI Sample - " > /dev/null || { kill $pid; echo "no window"; exit 1; }
for i in $(seq 50); do grep -q '^ready$' "$OUT" && break; sleep 0.1; done
window > /dev/null || { kill $pid; echo "no visible window"; exit 1; }
sleep 0.5
until_line '^button clicked 1$' click_play
until_line '^checkbox 3 1$' click_sound
until_line '^slider 4 ' drag_volume
# Let the number label finish and the last frame reach the window.
for i in $(seq 50); do grep -q '^count finished' "$OUT" && break; sleep 0.1; done
sleep 0.5
win=$(window)
eval "$(xdotool getwindowgeometry --shell "$win")"
"$BUILD/tools/xshot" "$X" "$Y" "$WIDTH" "$HEIGHT" "$WORK/shot.png"
until_line '^shutdown$' press_escape
waited=0
while kill -0 $pid 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
kill -0 $pid 2>/dev/null && kill $pid
wait $pid
echo "exit $?" > "$WORK/exit.txt"
exit 0
