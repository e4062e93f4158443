#!/usr/bin/env bash
# The first start of the game, driven by its state dump: run_menu.sh BUILD_DIR
# WORK_DIR. Types a name into the dialog that opens on first start, opens
# Options, sets the music volume with a click on its track, unchecks full
# screen, accepts, quits with Escape and Enter; starts again and checks that the
# player is current, no name dialog opens (only Options, opened there), the
# volume (the player's, and the one Options shows) and the window are kept.
# Saves a screenshot of the menu (WORK/menu.png), the dumps and the player file
# as playerfile shows it (WORK/player.txt). Exit 77 without
# a display or xdotool. The screen must be larger than 1024 x 768 (a window
# that does not fit is not offered).
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
export QUILLORY_STATE_DUMP=$WORK/state.json SDL_AUDIODRIVER=dummy
cd "$BUILD"

# until EXPR: waits (up to 120 s) until the expression holds.
until_true() { for i in $(seq 1200); do [ "$(q "$1")" = 1 ] && return 0; sleep 0.1; done; echo "timeout: $1"; end_all $pid; exit 1; }

rm -f "$QUILLORY_STATE_DUMP"
./quillory > "$WORK/game1.txt" 2>&1 &
pid=$!
until_true "any(x['id'] == 101 and x['fly'] == 1 for x in d['dialogs'])"
xdotool type --delay 50 "Ada"
xdotool key Return
until_true "len(d['players']) == 1 and d['current'] == 0 and not d['dialogs']"
until_true "d['screen'] == 'menu'"
eval "$(xdotool getdisplaygeometry --shell)"
"$BUILD/tools/xshot" 0 0 "$WIDTH" "$HEIGHT" "$WORK/menu.png"
cp "$QUILLORY_STATE_DUMP" "$WORK/menu.json"
click Options
until_true "any(x['fly'] == 1 for x in d['dialogs'])"
click MusicVolume 150
until_true "abs(d['music'] - 0.4) > 0.05"
music=$(q "round(d['music'], 2)")
click FullScreen
until_true "c['FullScreen']['value'] is False"
click Accept
until_true "not d['dialogs'] and d['window']['windowed']"
xdotool key Escape
until_true "any(x['fly'] == 1 for x in d['dialogs'])"
xdotool key Return
wait $pid
echo "exit $?" > "$WORK/exit1.txt"

rm -f "$QUILLORY_STATE_DUMP"
./quillory > "$WORK/game2.txt" 2>&1 &
pid=$!
until_true "d['screen'] == 'menu' and d['current'] == 0 and not d['dialogs']"
# Options opens over the menu: by the time it has flown in, a name dialog
# would have opened too (the menu asks on its first update).
click Options
until_true "any(x['fly'] == 1 for x in d['dialogs'])"
echo "dialogs $(q "len(d['dialogs'])") names $(q "sum(x['id'] == 101 for x in d['dialogs'])") windowed $(q "d['window']['windowed']") music $(q "round(d['players'][0]['music'], 2)") options $(q "round(c['MusicVolume']['value'], 2)") was $music" > "$WORK/second.txt"
kill -KILL $pid
wait $pid
player=$(find "$XDG_DATA_HOME" -name Ada.dat | head -1)
"$BUILD/tools/playerfile" show "$player" > "$WORK/player.txt" 2>&1
exit 0
