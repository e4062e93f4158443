#!/usr/bin/env bash
# Private X servers started at the same moment: run_private_xvfbs.sh BUILD_DIR
# WORK_DIR [COUNT]. COUNT (default 6) drivers call private_xvfb together, as
# parallel tests do; each must end up with a server of its own, alive, on a
# display no other one got. WORK/result.txt holds "DISPLAY PID" for each, then
# "ok" or the fault. Exit 77 without Xvfb or xdotool.
set -u
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
COUNT=${3:-6}
command -v Xvfb >/dev/null || exit 77
command -v xdotool >/dev/null || exit 77
HELPERS="$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"
RESULT=$WORK/result.txt
: > "$RESULT"

for i in $(seq "$COUNT"); do
    (
        . "$HELPERS"
        if private_xvfb 150 250 320x240 "$WORK/xvfb.$i.txt" 100; then
            echo "$DISPLAY $XVFB_PID" > "$WORK/got.$i"
            # Held until every driver has its answer.
            while [ ! -e "$WORK/done" ]; do sleep 0.1; done
            # Still the server that took the number, and still up.
            kill -0 "$XVFB_PID" 2>/dev/null || echo "gone" >> "$WORK/got.$i"
            kill "$XVFB_PID" 2>/dev/null
        else
            echo "none" > "$WORK/got.$i"
        fi
    ) &
done
for _ in $(seq 300); do
    [ "$(ls "$WORK"/got.* 2>/dev/null | wc -l)" -ge "$COUNT" ] && break
    sleep 0.1
done
sleep 0.5
touch "$WORK/done"
wait
cat "$WORK"/got.* >> "$RESULT"
displays=$(cut -d' ' -f1 "$WORK"/got.* | sort -u | grep -c '^:')
if [ "$displays" -eq "$COUNT" ] && ! grep -q -e none -e gone "$WORK"/got.*; then
    echo ok >> "$RESULT"
else
    echo "$displays different displays for $COUNT drivers" >> "$RESULT"
fi
