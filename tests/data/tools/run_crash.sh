#!/usr/bin/env bash
# The crash reporter in the game: run_crash.sh BUILD_DIR WORK_DIR. Starts
# `quillory -crash`, records how it ended, waits for crash.txt and the
# "Fatal Error!" window, captures the desktop (WORK/window.png), clicks
# "Close Now" and checks that the report process ends. Exit 77 without a
# display or xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
export SDL_AUDIODRIVER=dummy
cd "$BUILD"
./quillory -crash > "$WORK/game.txt" 2>&1
echo "exit $?" > "$WORK/exit.txt"
for i in $(seq 600); do
    f=$(find "$XDG_DATA_HOME" -name crash.txt 2>/dev/null | head -1)
    [ -n "$f" ] && break
    sleep 0.1
done
[ -n "$f" ] && cp "$f" "$WORK/crash.txt"
win=$(timeout 120 xdotool search --sync --onlyvisible --name "^Fatal Error!$" | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
sleep 5  # the first frame of a sanitised build on a busy machine
"$BUILD/tools/xshot" 0 0 "$(xdotool getdisplaygeometry | cut -d' ' -f1)" "$(xdotool getdisplaygeometry | cut -d' ' -f2)" "$WORK/window.png"
# The window takes the focus (no window manager gives it) and the button is
# pressed and released over it; tried again while the window stays.
for i in $(seq 1200); do
    if [ $((i % 50)) -eq 1 ]; then
        xdotool windowfocus "$win" 2>/dev/null
        xdotool mousemove --window "$win" 200 280 sleep 0.2 mousedown 1 sleep 0.2 mouseup 1
    fi
    xdotool search --name "^Fatal Error!$" >/dev/null 2>&1 || { echo "closed" > "$WORK/closed.txt"; break; }
    sleep 0.1
done
# A report window that stayed goes with its process (and what that started).
for w in $(xdotool search --name "^Fatal Error!$" 2>/dev/null); do
    p=$(xdotool getwindowpid "$w" 2>/dev/null) && [ -n "$p" ] && end_all "$p"
done
exit 0
