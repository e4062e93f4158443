#!/usr/bin/env bash
# A SIGTERM during the start-up's reading of the stage lists ends the game
# soon, as one in the main loop does: run_sigterm_startup.sh BUILD_DIR WORK_DIR.
# Each case lays a fixture over the built content (make_fixture_pak.sh):
#   loop    - the built content; SIGTERM once the title screen shows (the
#             main loop takes it): the exit the others are held to;
#   reread  - the free-play list names one stage file 500 times, the file just
#             under the stage files' byte limit (one level section, 95,000
#             unused keys);
#   limits  - both lists at their limits: 500 stages, each naming one file of
#             500 levels and 500 parts in every list key;
#   many    - the free-play list names 100 different stage files of about
#             200 kB each: a long read however each file is read;
# and in each of these three, SIGTERM as soon as the game's window exists
# (made just before the lists are read);
#   big     - the free-play list names one stage file of 4.4 MB 500 times
#             (one level section, 400,000 unused keys): refused at once,
#             naming the file and the byte limit; its box is answered.
# Writes WORK/result.txt, one line per case:
#   "CASE exit CODE in time|late settings written|not written"
# (in time: within BOUND seconds of the signal, 8 by default; settings
# written: the registry holds the values the loop case wrote, "InProgress"
# back at 0), or for big "big exit CODE" and the game's error line; limits
# or many whose signal came after the lists were read add "CASE: signal
# after the start-up". WORK/times.txt holds the seconds from signal to end,
# WORK/CASE.txt the game's output. Exit 77 without a display or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy QUILLORY_STATE_DUMP=$WORK/state.json
RESULT=$WORK/result.txt
BOUND=${BOUND:-8}
: > "$RESULT"
: > "$WORK/times.txt"

make_case() {
    local name=$1 fixture=$WORK/fixture_$1
    mkdir -p "$fixture/stages"
    python3 - "$name" "$fixture" <<'PY'
import sys
name, fx = sys.argv[1], sys.argv[2]
def unused_keys(path, count):
    with open(path, "w") as f:
        f.write("[Level1]\nLayout=cross.lay\n[Main]\nName=StageBig\n")
        f.write("".join("K%06d=11\n" % i for i in range(count)))
def write_list(list_name, entry):
    with open(fx + "/stages/" + list_name, "w") as f:
        f.write("[Stages]\n" + "".join("S%03d=%s\n" % (i, entry(i)) for i in range(500 if name != "many" else 100)))
if name == "reread":
    unused_keys(fx + "/stages/near.txt", 95000)
    write_list("stagessimple.txt", lambda i: "stages/near.txt")
elif name == "big":
    unused_keys(fx + "/stages/big.txt", 400000)
    write_list("stagessimple.txt", lambda i: "stages/big.txt")
elif name == "limits":
    parts = lambda fmt, sep: sep.join(fmt % (i + 1) for i in range(500))
    with open(fx + "/stages/full.txt", "w") as f:
        f.write("[Main]\nName=StageFull\nGames=%s\nLevels=%s\nDialogs=%s\nJewels=%s\nClothes=%s\n" % (
            parts("%d,1", ";"), parts("%d", ","), parts("d%d", ","), parts("j%d", ","), parts("c%d", ",")))
        f.write("".join("[Level%03d]\nLayout=cross.lay\n" % i for i in range(500)))
    for list_name in ("stages.txt", "stagessimple.txt"):
        write_list(list_name, lambda i: "stages/full.txt")
elif name == "many":
    for i in range(100):
        unused_keys(fx + "/stages/many%03d.txt" % i, 18000)
    write_list("stagessimple.txt", lambda i: "stages/many%03d.txt" % i)
PY
    bash "$HERE/make_fixture_pak.sh" "$BUILD" "$fixture" "$WORK/game_$name" > "$WORK/pak_$name.txt" 2>&1
    rm -rf "$fixture"
}

# settings: prints the registry's values, one "NAME VALUE" line each, by name.
settings() {
    python3 - "$XDG_CONFIG_HOME/kavo/registry.dat" <<'PY' 2>/dev/null
import struct, sys
b = open(sys.argv[1], "rb").read()
at = 12
def u32():
    global at
    at += 4
    return struct.unpack_from("<I", b, at - 4)[0]
def s16():
    global at
    n = struct.unpack_from("<H", b, at)[0]
    at += 2 + n
    return b[at - n:at].decode()
lines = []
for _ in range(struct.unpack_from("<I", b, 8)[0]):
    s16()
    for _ in range(u32()):
        name, kind, size = s16(), u32(), u32()
        lines.append("%s %d" % (name, struct.unpack_from("<i", b, at)[0] if size == 4 else -1))
        at += size
print("\n".join(sorted(lines)))
PY
}

# start NAME [GAME_DIR]: a fresh configuration, the game in a window on the
# case's folder (or the built content), in a process group of its own.
start() {
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$QUILLORY_STATE_DUMP"
    windowed_registry
    if [ -n "${2:-}" ]; then
        setsid "$BUILD/quillory" -changedir="$2" > "$WORK/$1.txt" 2>&1 9>&- &
    else
        setsid "$BUILD/quillory" > "$WORK/$1.txt" 2>&1 9>&- &
    fi
    pid=$!
}

# ends NAME: sends SIGTERM and waits up to BOUND seconds (then 120 more)
# for the game to end; writes the case's line.
ends() {
    local name=$1 code when=time t0 t1 written="not written"
    t0=$(date +%s.%N)
    kill -TERM $pid
    for i in $(seq $(((BOUND + 120) * 20))); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
    t1=$(date +%s.%N)
    kill -0 $pid 2>/dev/null && kill -KILL -- -$pid
    wait $pid
    code=$?
    python3 -c "import sys; sys.exit(0 if $t1 - $t0 <= $BOUND else 1)" || when=late
    echo "$name $(python3 -c "print('%.2f' % ($t1 - $t0))") s" >> "$WORK/times.txt"
    settings > "$WORK/settings_$name.txt"
    if [ "$name" = loop ]; then
        cp "$WORK/settings_loop.txt" "$WORK/settings_expected.txt"
    fi
    # The names the loop's end writes, "InProgress" back at 0.
    if grep -qx "InProgress 0" "$WORK/settings_$name.txt" &&
        [ "$(cut -d' ' -f1 "$WORK/settings_$name.txt")" = "$(cut -d' ' -f1 "$WORK/settings_expected.txt")" ]; then
        written=written
    fi
    echo "$name exit $code in $when settings $written" >> "$RESULT"
}

# The end of a SIGTERM in the main loop, on the built content (the title
# screen held while the loading thread waits).
QUILLORY_SLOW_LOADING=60000 start loop
for i in $(seq 1200); do [ "$(q "d['screen']")" = title ] && break; sleep 0.1; done
ends loop

for c in reread limits many; do
    make_case $c || { echo "$c no fixture: $(cat "$WORK/pak_$c.txt")" >> "$RESULT"; continue; }
    start $c "$WORK/game_$c"
    for i in $(seq 600); do [ -n "$(xdotool search --pid $pid 2>/dev/null)" ] && break; sleep 0.05; done
    # limits and many read for long however they are read: their signal
    # must come during the start-up. reread may be over by then once each
    # file is read once (noted with the times).
    if [ -s "$QUILLORY_STATE_DUMP" ]; then
        if [ $c = reread ]; then echo "$c: signal after the start-up" >> "$WORK/times.txt"
        else echo "$c: signal after the start-up" >> "$RESULT"; fi
    fi
    ends $c
    rm -rf "$WORK/game_$c"
done

# big: refused before it is read; the box is answered on its own window.
if make_case big; then
    start big "$WORK/game_big"
    for i in $(seq 600); do
        grep -q "FATAL ERROR" "$WORK/big.txt" && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null && grep -q "FATAL ERROR" "$WORK/big.txt"; then
        answer_fatal_box $pid
    fi
    ends_within $pid 1200 || end_all $pid
    wait $pid
    echo "big exit $?" >> "$RESULT"
    grep -m1 "FATAL ERROR" "$WORK/big.txt" >> "$RESULT"
else
    echo "big no fixture: $(cat "$WORK/pak_big.txt")" >> "$RESULT"
fi
exit 0
