#!/usr/bin/env bash
# Starts the game, waits for its window and ends the session with SIGTERM:
# run_game.sh BUILD_DIR WORK_DIR. Exit 77 when there is no display or no xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
"$BUILD/quillory" > "$WORK/game.txt" 2>&1 &
pid=$!
win=$(timeout 20 xdotool search --sync --name " - 1\.0$" | head -1)
[ -n "$win" ] || { end_all $pid; echo "no window"; exit 1; }
sleep 1
# The window is looked up again: the first one found may be replaced while the
# window goes full screen.
for i in 1 2 3; do
    win=$(xdotool search --name " - 1\.0$" | tail -1)
    xdotool getwindowgeometry "$win" 2>/dev/null | grep -o 'Geometry: [0-9x]*' > "$WORK/geometry.txt" && break
    sleep 0.5
done
terminate $pid
wait $pid
echo "exit $?" > "$WORK/exit.txt"
exit 0
