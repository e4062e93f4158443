#!/usr/bin/env bash
# Drives effectsample with real X input: run_effectsample.sh BUILD_DIR WORK_DIR
# Makes the flyer's path with trajgen, starts a blink, a fade and an
# announcement, pauses, takes a screenshot, lets the announcement grow away
# and ends. Exit 77 when there is no display or no xdotool.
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

# press KEY PATTERN: presses KEY in the window until OUT holds one more line
# matching PATTERN.
key() { xdotool key "$1"; }
press() { send "$OUT" "$2" key "$1"; }

EFFECTSAMPLE_PATHS=$WORK/flight.dat EFFECTSAMPLE_SHOT=$WORK/shot.png "$SAMPLE" > "$OUT" 2> "$WORK/err.txt" &
PID=$!
timeout 20 xdotool search --sync --name "^Effect Sample$" > /dev/null || { kill $PID; exit 1; }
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
press Escape '^shutdown$'
waited=0
while kill -0 $PID 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
kill -0 $PID 2>/dev/null && kill $PID
wait $PID
echo "exit $?" >> "$OUT"
exit 0
