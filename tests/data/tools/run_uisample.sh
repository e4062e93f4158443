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

# at DX DY WIN: the screen position of (DX, DY) in the window.
at() {
    eval "$(xdotool getwindowgeometry --shell "$3")"
    echo $((X + $1)) $((Y + $2))
}
# Positions are the controls' centres in the window (UI/sample.txt).
click_play() { xdotool mousemove $(at 100 90 "$1") sleep 0.2 click 1; }
click_sound() { xdotool mousemove $(at 52 152 "$1") sleep 0.2 click 1; }
drag_volume() {
    xdotool mousemove $(at 48 202 "$1") sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove $(at 120 202 "$1") sleep 0.2 mousemove $(at 200 202 "$1") sleep 0.2 mouseup 1
}
press_escape() { xdotool key Escape; }

"$BUILD/tools/uisample" "$DATA" UI/sample.txt > "$OUT" 2> "$WORK/err.txt" &
pid=$!
timeout 20 xdotool search --sync --name "^UI Sample - " > /dev/null || { end_all $pid; echo "no window"; exit 1; }
for i in $(seq 50); do grep -q '^ready$' "$OUT" && break; sleep 0.1; done
window > /dev/null || { end_all $pid; echo "no visible window"; exit 1; }
sleep 0.5
send "$OUT" '^button clicked 1$' click_play
send "$OUT" '^checkbox 3 1$' click_sound
send "$OUT" '^slider 4 ' drag_volume
# Let the number label finish and the last frame reach the window.
for i in $(seq 50); do grep -q '^count finished' "$OUT" && break; sleep 0.1; done
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$(window)")"
"$BUILD/tools/xshot" "$X" "$Y" "$WIDTH" "$HEIGHT" "$WORK/shot.png"
send "$OUT" '^shutdown$' press_escape
finish $pid > "$WORK/exit.txt"
exit 0
