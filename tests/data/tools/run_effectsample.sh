#!/usr/bin/env bash
# Drives effectsample with real X input: run_effectsample.sh BUILD_DIR WORK_DIR
# Makes the flyer's path with trajgen, starts a blink, a fade and an
# announcement, pauses, takes a screenshot, lets the announcement grow away.
# Then the particles: a scene, a scene along a line, the remover, the swap
# sparkles, collection bursts, both wings and floating numbers; pauses for a
# second screenshot (shot2.png), shows and fades the shadow, takes the wings
# away and asks for the live particles until every effect has finished; ends.
# Exit 77 when there is no display or no xdotool.
set -u
BUILD=$1
WORK=$2
DATA=$(cd "$(dirname "$0")/../effects" && pwd)
. "$(dirname "$0")/x_session.sh"
SAMPLE=$BUILD/tools/effectsample
OUT=$WORK/out.txt

"$BUILD/tools/trajgen" "$DATA/flight.txt" "$WORK/flight.dat" > "$WORK/trajgen.txt" 2>&1 || exit 1
"$BUILD/tools/trajgen" --dump "$WORK/flight.dat" > "$WORK/dump.txt" 2>&1 || exit 1

window() { xdotool search --name "^Effect Sample$" 2>/dev/null | head -1; }

# press KEYS PATTERN: presses KEYS (one or more, blank-separated) in the window
# until OUT holds one more line matching PATTERN.
key() { xdotool key $1; }
press() { send "$OUT" "$2" key "$1"; }

EFFECTSAMPLE_PATHS=$WORK/flight.dat EFFECTSAMPLE_SHOT=$WORK/shot.png "$SAMPLE" > "$OUT" 2> "$WORK/err.txt" &
PID=$!
timeout 20 xdotool search --sync --name "^Effect Sample$" > /dev/null || { end_all $PID; exit 1; }
sleep 0.5
press b '^blink$'
press f '^fade$'
press g '^go$'
sleep 1
press p '^paused'
sleep 0.5
press s '^screenshot'
press p '^resumed$'
press h '^go finished$'
press p '^paused'
press p '^resumed$'
# All at once and the pause a moment later, so that every effect is alive
# in the screenshot.
burst() { xdotool key 1 2 r w c v m n sleep 0.4 key p; }
send "$OUT" '^paused' burst
press s '^screenshot'
press p '^resumed$'
press d '^shadow$'
press d '^shadow fades$'
press x '^wings off$'
# Every effect ends by itself now: ask until nothing is left.
for i in $(seq 120); do
    press i '^particles'
    tail -1 "$OUT" | grep -q '^particles 0 effects 0$' && break
    sleep 0.5
done
press Escape '^shutdown$'
waited=0
while kill -0 $PID 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
kill -0 $PID 2>/dev/null && terminate $PID
wait $PID
echo "exit $?" >> "$OUT"
exit 0
