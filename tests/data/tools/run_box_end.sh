#!/usr/bin/env bash
# The fatal-error box goes with its game, played on the real game:
# run_box_end.sh BUILD_DIR WORK_DIR. Each case lays a damaged file over the
# built content (make_fixture_pak.sh), starts the game windowed and waits for
# its "FATAL ERROR" box (a window of a process of its own):
#   stages - the free-play stage list names 501 stages (the box is shown on
#            the main thread during the start-up);
#   ui     - the main menu's description holds 1001 sections (the box is
#            posted from the loading thread and shown by the main thread).
# Then, by the case's second word:
#   term   - SIGTERM to the game: the game and its box end, the game with the
#            code of the fatal error (1) and with its settings written;
#   kill   - SIGKILL to the game: its box ends too, and the next start on the
#            same folders is not refused as a second copy (it reaches the same
#            fatal error, whose box is answered with Return).
# Writes WORK/result.txt, one line per case:
#   "CASE term exit CODE in-time 0|1 box-gone 0|1 settings 0|1"
#   "CASE kill box-gone 0|1 next refused|fatal-error|other exit CODE"
# where in-time is 1 when the game ended within 10 s of the signal and
# box-gone 1 when no box window and none of the game's processes were left
# 10 s after it; WORK/times.txt (milliseconds from the signal to the game's
# and the box's end) and WORK/CASE-N.txt (the game's output). Exit 77
# without a display or xdotool, and when the X server can show no box (SDL
# draws it with the server's core fonts: without them the game tells the error
# on stderr alone and ends).
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy
RESULT=$WORK/result.txt
: > "$RESULT"
: > "$WORK/times.txt"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

make_game() {
    local name=$1 fixture=$WORK/fixture_$1
    mkdir -p "$fixture/stages" "$fixture/ui"
    python3 - "$name" "$fixture" <<'PY'
import sys
name, fixture = sys.argv[1], sys.argv[2]
if name == "stages":
    with open(fixture + "/stages/stagessimple.txt", "w") as f:
        f.write("[Stages]\n" + "".join("S%03d=stages/free_garden.txt\n" % i for i in range(501)))
elif name == "ui":
    with open(fixture + "/ui/main.txt", "w") as f:
        for i in range(1001):
            f.write("[B%04d]\nType=DialogButton\nDescription=DialogButton\nID=1\nCaption=Ok\nPosition=1,1,40,20\n" % i)
PY
    bash "$HERE/make_fixture_pak.sh" "$BUILD" "$fixture" "$WORK/game_$name" > "$WORK/pak_$name.txt" 2>&1
}

# start NAME N: starts the game on NAME's folder (output in WORK/NAME-N.txt)
# and waits up to 120 s for its box; sets pid and box (the game's processes
# besides itself). Fails when no box shows.
start() {
    local out=$WORK/$1-$2.txt
    "$BUILD/quillory" -changedir="$WORK/game_$1" > "$out" 2>&1 &
    pid=$!
    box=
    for i in $(seq 1200); do
        [ -n "$(box_windows "FATAL ERROR")" ] && [ -n "$(descendants $pid)" ] && break
        if ! kill -0 $pid 2>/dev/null; then
            grep -q "FATAL ERROR" "$out" && { echo "no box can show on $DISPLAY"; exit 77; }
            return 1
        fi
        sleep 0.1
    done
    box=$(descendants $pid)
    [ -n "$(box_windows "FATAL ERROR")" ] && [ -n "$box" ] || return 1
    sleep 0.5
}

# gone: no box window and none of the box processes are left, waiting up to
# 10 s; sets box_ms (milliseconds from t0).
gone() {
    local p
    for i in $(seq 100); do
        [ -z "$(box_windows "FATAL ERROR")" ] && break
        sleep 0.1
    done
    for p in $box; do ends_within $p 100; done
    box_ms=$(($(now_ms) - t0))
    [ -z "$(box_windows "FATAL ERROR")" ] || return 1
    for p in $box; do alive $p && return 1; done
    return 0
}

# cleanup: whatever the case left behind (before the mend: an orphaned box).
cleanup() {
    kill -0 $pid 2>/dev/null && end_all $pid
    wait $pid 2>/dev/null
    local p
    for p in $box; do alive $p && kill -KILL $p; done
    return 0
}

term_case() {
    local name=$1 code in_time=1 box_gone=1 settings=0 end_ms
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    windowed_registry
    start "$name" 1 || { echo "$name term: no box ($(tail -3 "$WORK/$name-1.txt"))" >> "$RESULT"; cleanup; return; }
    t0=$(now_ms)
    kill -TERM $pid
    ends_within $pid 100 || in_time=0
    end_ms=$(($(now_ms) - t0))
    gone || box_gone=0
    [ $in_time = 1 ] || end_all $pid
    wait $pid
    code=$?
    cleanup
    # The registry as only the driver wrote it holds ScreenMode alone; the
    # settings written add the volumes.
    grep -qa MusicVolume "$XDG_CONFIG_HOME/kavo/registry.dat" && settings=1
    echo "$name term exit $code in-time $in_time box-gone $box_gone settings $settings" >> "$RESULT"
    echo "$name term game ${end_ms} ms box ${box_ms} ms" >> "$WORK/times.txt"
}

kill_case() {
    local name=$1 box_gone=1 next=other code
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    windowed_registry
    start "$name" 1 || { echo "$name kill: no box ($(tail -3 "$WORK/$name-1.txt"))" >> "$RESULT"; cleanup; return; }
    t0=$(now_ms)
    kill -KILL $pid
    wait $pid 2>/dev/null
    gone || box_gone=0
    echo "$name kill box ${box_ms} ms" >> "$WORK/times.txt"
    local first_box=$box
    # The next start on the same folders, while whatever the first left runs.
    "$BUILD/quillory" -changedir="$WORK/game_$name" > "$WORK/$name-2.txt" 2>&1 &
    pid=$!
    box=
    for i in $(seq 1200); do
        grep -q "already running" "$WORK/$name-2.txt" && { next=refused; break; }
        grep -q "FATAL ERROR" "$WORK/$name-2.txt" && { next=fatal-error; break; }
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if [ $next = fatal-error ]; then
        # Its own box: a process of the game's (a box left by the first
        # start would show the same title).
        local until=$((SECONDS + 120))
        while [ $SECONDS -lt $until ]; do
            [ -n "$(descendants $pid)" ] && break
            kill -0 $pid 2>/dev/null || break
            sleep 0.2
        done
        sleep 1
        answer_box "FATAL ERROR" Return 10
    fi
    ends_within $pid 1200 || end_all $pid
    wait $pid
    code=$?
    box=$first_box
    cleanup
    echo "$name kill box-gone $box_gone next $next exit $code" >> "$RESULT"
}

for c in ${CASES:-stages ui}; do
    make_game $c || { echo "$c no fixture: $(cat "$WORK/pak_$c.txt")" >> "$RESULT"; continue; }
    term_case $c
    kill_case $c
done
exit 0
