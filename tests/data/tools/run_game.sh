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
# The X server may refuse a connection for a moment (busy, or resetting after
# its last client left): wait for it before driving input; never reaching it
# fails the run.
for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    [ $i -eq 10 ] && { echo "display $DISPLAY not reachable"; exit 1; }
    sleep 0.5
done
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$BUILD/quillory" > "$WORK/game.txt" 2>&1 &
pid=$!
win=$(timeout 20 xdotool search --sync --name "^Quillory - 1.0$" | head -1)
[ -n "$win" ] || { kill $pid; echo "no window"; exit 1; }
sleep 1
# The window is looked up again: the first one found may be replaced while the
# window goes full screen.
for i in 1 2 3; do
    win=$(xdotool search --name "^Quillory - 1.0$" | tail -1)
    xdotool getwindowgeometry "$win" 2>/dev/null | grep -o 'Geometry: [0-9x]*' > "$WORK/geometry.txt" && break
    sleep 0.5
done
kill -TERM $pid
wait $pid
echo "exit $?" > "$WORK/exit.txt"
exit 0
