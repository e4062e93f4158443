#!/usr/bin/env bash
# A lost player list must not cost a player's progress, played on the real
# game: run_saves.sh BUILD_DIR WORK_DIR.
# 1. First start: the name "Anna" is typed; the game is killed (SIGKILL).
# 2. Anna's file is given progress (score 4321, level 2), the player list is
#    cut inside a name and the score table damaged; the game starts, sets
#    both aside and tells it in one warning box (WORK/notice.png), which is
#    closed with its Ok; the name dialog opens (no players): "Anna" is typed
#    again and her progress is back; the game is killed again.
# 3. Third start: Anna is the current player with her progress.
# Writes WORK/result.txt (one "ok ..." line per step, or the fault),
# WORK/player.txt (playerfile's view of Anna's file) and the screenshots.
# Exit 77 without a display or xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
export QUILLORY_STATE_DUMP=$WORK/state.json SDL_AUDIODRIVER=dummy
windowed_registry
cd "$BUILD"
RESULT=$WORK/result.txt
: > "$RESULT"

until_true() {
    for i in $(seq 1200); do [ "$(q "$1")" = 1 ] && return 0; sleep 0.1; done
    echo "timeout: $1" >> "$RESULT"
    end_all $pid
    exit 0
}
shot() {
    eval "$(xdotool getdisplaygeometry --shell)"
    "$BUILD/tools/xshot" 0 0 "$WIDTH" "$HEIGHT" "$WORK/$1"
}
start() {
    rm -f "$QUILLORY_STATE_DUMP"
    ./quillory > "$WORK/game$1.txt" 2>&1 &
    pid=$!
}
stop() {
    kill -KILL $pid
    wait $pid 2>/dev/null
}

# 1. A player is made, then the game is killed.
start 1
until_true "any(x['id'] == 101 and x['fly'] == 1 for x in d['dialogs'])"
xdotool type --delay 50 "Anna"
xdotool key Return
until_true "len(d['players']) == 1 and d['screen'] == 'menu' and not d['dialogs']"
stop
ANNA=$(find "$XDG_DATA_HOME" -name Anna.dat | head -1)
[ -n "$ANNA" ] || { echo "no Anna.dat after the first start" >> "$RESULT"; exit 0; }
DATA=$(dirname "$ANNA")
echo "ok made Anna" >> "$RESULT"

# 2. Progress in her file, the list cut inside a name, the table damaged.
python3 - "$DATA" <<'PY'
import struct, sys
d = sys.argv[1]
def s(t): return struct.pack("<H", len(t)) + t.encode()
def mode():
    m = struct.pack("<i", 0) + b"\0\0" + struct.pack("<iiii", 0, 4321, 1, 0) + b"\0\0" + struct.pack("<i", 0)
    m += b"\1" + struct.pack("<iii", 0, 0, 0) + struct.pack("<iii", 0, 0, 0) + bytes(20) + bytes(22)
    return m + struct.pack("<i", 0)
open(d + "/Anna.dat", "wb").write(s("Anna") + struct.pack("<ii", 50, 40) + mode() + mode())
open(d + "/users.dat", "wb").write(struct.pack("<ii", 2, 1) + s("Bo") + struct.pack("<H", 4) + b"An")
open(d + "/scoretable.dat", "wb").write(b"\1\2\3")
PY
start 2
until_true "d['screen'] == 'menu' and any(x['id'] == 1005 and x['fly'] == 1 for x in d['dialogs'])"
sleep 0.5
shot notice.png
[ "$(q "len(d['players'])")" = 0 ] && echo "ok the list was set aside" >> "$RESULT"
ls "$DATA" > "$WORK/files2.txt"
click Ok
until_true "any(x['id'] == 101 and x['fly'] == 1 for x in d['dialogs'])"
xdotool type --delay 50 "Anna"
xdotool key Return
until_true "len(d['players']) == 1 and not d['dialogs']"
sleep 0.5
shot menu.png
[ "$(q "d['record']['score'] == 4321 and d['record']['level'] == 1")" = 1 ] && echo "ok Anna's progress is back" >> "$RESULT"
stop

# 3. The next start has her, with her progress.
start 3
until_true "d['screen'] == 'menu' and not d['dialogs'] and d['current'] == 0"
[ "$(q "d['players'][0]['name'] == 'Anna' and d['record']['score'] == 4321")" = 1 ] && echo "ok kept after a kill" >> "$RESULT"
stop
"$BUILD/tools/playerfile" show "$DATA/Anna.dat" > "$WORK/player.txt" 2>&1
ls "$DATA" > "$WORK/files3.txt"
exit 0
