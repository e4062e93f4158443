#!/usr/bin/env bash
# Starts the game, waits for its window and ends the session with SIGTERM:
# run_game.sh BUILD_DIR WORK_DIR. Exit 77 when there is no display or no xdotool.
set -u
BUILD=$1
WORK=$2
[ -n "${DISPLAY:-}" ] || exit 77
command -v xdotool >/dev/null || exit 77
# One driver of real input at a time: the programs take the focus when they start.
exec 9>"${TMPDIR:-/tmp}/kavo-xinput.lock"
flock 9
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$BUILD/quillory" > "$WORK/game.txt" 2>&1 &
pid=$!
win=$(timeout 20 xdotool search --sync --name "^Quillory - 1.0$" | head -1)
[ -n "$win" ] || { kill $pid; echo "no window"; exit 1; }
xdotool getwindowgeometry "$win" | grep -o 'Geometry: [0-9x]*' > "$WORK/geometry.txt"
sleep 1
kill -TERM $pid
wait $pid
echo "exit $?" > "$WORK/exit.txt"
exit 0
