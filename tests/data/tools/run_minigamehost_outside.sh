#!/usr/bin/env bash
# minigamehost started by its link in the tools folder from another folder,
# without -changedir: run_minigamehost_outside.sh BUILD_DIR WORK_DIR. It must
# find the game's content beside itself and show minigame 2. Writes
# WORK/host.txt (its output) and WORK/exit.txt ("exit CODE" after SIGTERM once
# it reported the start, "no start" otherwise). Exit 77 without a display.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
. "$(dirname "$0")/x_session.sh"
export SDL_AUDIODRIVER=dummy
cd "$WORK"
"$BUILD/tools/minigamehost" 2 > "$WORK/host.txt" 2>&1 &
pid=$!
started=no
for i in $(seq 1200); do
    grep -q '^started 2 game$' "$WORK/host.txt" && { started=yes; break; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
kill -TERM $pid 2>/dev/null
for i in $(seq 300); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
kill -0 $pid 2>/dev/null && end_all $pid
wait $pid
code=$?
if [ $started = yes ]; then echo "exit $code" > "$WORK/exit.txt"; else echo "no start" > "$WORK/exit.txt"; fi
exit 0
