#!/usr/bin/env bash
# The developer keys in the running game: run_debug.sh BUILD_DIR WORK_DIR.
# Waits for the menu, turns the keys on with Ctrl+Alt+D, shows the frame-rate
# overlay (F3; desktop capture WORK/fps.png), the pointer overlay (Shift+F3;
# WORK/mouse.png), takes a screenshot (F11) and the image dump (Shift+F11),
# waits for their files and ends the game. Exit 77 without a display or xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
export QUILLORY_STATE_DUMP=$WORK/state.json SDL_AUDIODRIVER=dummy
cd "$BUILD"
q() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(int(eval(sys.argv[2])))' "$QUILLORY_STATE_DUMP" "$1" 2>/dev/null; }
until_true() { for i in $(seq 1200); do [ "$(q "$1")" = 1 ] && return 0; sleep 0.1; done; echo "timeout: $1"; end_all $pid; exit 1; }
# until_file GLOB: waits (up to 60 s) for a file below the data folder.
until_file() {
    for i in $(seq 600); do
        f=$(find "$XDG_DATA_HOME" -path "$1" 2>/dev/null | head -1)
        [ -n "$f" ] && { echo "$f"; return 0; }
        sleep 0.1
    done
    return 1
}
rm -f "$QUILLORY_STATE_DUMP"
./quillory > "$WORK/game.txt" 2>&1 &
pid=$!
until_true "any(x['id'] == 101 and x['fly'] == 1 for x in d['dialogs'])"
xdotool type --delay 50 "Ada"
xdotool key Return
until_true "d['screen'] == 'menu' and not d['dialogs']"
eval "$(xdotool getdisplaygeometry --shell)"
xdotool key ctrl+alt+d
xdotool key F3
sleep 4  # the rate is measured over one second; presents may come late
"$BUILD/tools/xshot" 0 0 "$WIDTH" "$HEIGHT" "$WORK/fps.png"
xdotool mousemove 300 200
xdotool key shift+F3
sleep 2
xdotool mousemove 310 210
sleep 3
"$BUILD/tools/xshot" 0 0 "$WIDTH" "$HEIGHT" "$WORK/mouse.png"
xdotool key F11
shot=$(until_file "*/_screenshots/image1.png") || { echo "no screenshot"; end_all $pid; exit 1; }
xdotool key shift+F11
page=$(until_file "*/_dump/imagelist.html") || { echo "no dump"; end_all $pid; exit 1; }
sleep 4
cp "$shot" "$WORK/image1.png"
cp "$page" "$WORK/imagelist.html"
ls "$(dirname "$page")" > "$WORK/dump.txt"
terminate $pid
wait $pid
echo "exit $?" > "$WORK/exit.txt"
exit 0
