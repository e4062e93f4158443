#!/usr/bin/env bash
# Records kavosample with real X input, changes the registry, plays the demo
# back: run_demo.sh BUILD_DIR WORK_DIR. Then the same with the game:
# "quillory -recnum=3", closed, and "quillory -playnum=1".
# Exit 77 when there is no display or no xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
SAMPLE=$BUILD/tools/kavosample
DEMO=$WORK/sample.dmo

window() { xdotool search --name "^Kavo Sample$" 2>/dev/null | head -1; }


wait_end() {  # PID: waits up to SECONDS (default 10) for it to end, then ends it
    local waited=0 limit=$((${2:-10} * 10))
    while kill -0 "$1" 2>/dev/null && [ $waited -lt $limit ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -0 "$1" 2>/dev/null && terminate "$1"
    wait "$1"
}

type_hi() { xdotool type --delay 50 "hi"; }
move() { xdotool mousemove --window "$1" 200 150 sleep 0.1 mousemove --window "$1" 210 160; }
click_board() { xdotool mousemove --window "$1" 100 250 click 1; }
click_board2() { xdotool mousemove --window "$1" 500 300 click 3; }
click_button() { xdotool mousemove --window "$1" 320 410 click 1; }
wheel() { xdotool click 5; }
escape() { xdotool key Escape; }

# start OUT [OPTIONS...]: starts the sample with its output in OUT and waits for
# its window; pid is the sample's process.
start() {
    local out=$1
    shift
    "$SAMPLE" "$@" > "$out" 2> "$out.err" &
    pid=$!
    timeout 20 xdotool search --sync --name "^Kavo Sample$" > /dev/null || { end_all $pid; exit 1; }
    sleep 0.5
}

# The recorded run.
start "$WORK/rec.txt" -record "-demofile=$DEMO"
send "$WORK/rec.txt" '^char 105$' type_hi
move "$(window)"
send "$WORK/rec.txt" '^mouse down 100 ' click_board
send "$WORK/rec.txt" '^clicked' click_button
send "$WORK/rec.txt" '^mouse down 500 ' click_board2
send "$WORK/rec.txt" '^wheel' wheel
sleep 0.3
send "$WORK/rec.txt" '^shutdown$' escape
wait_end $pid
echo "exit $?" >> "$WORK/rec.txt"

# The machine changes: one more click kept in the registry.
start "$WORK/live.txt"
send "$WORK/live.txt" '^clicked' click_button
send "$WORK/live.txt" '^shutdown$' escape
wait_end $pid
echo "exit $?" >> "$WORK/live.txt"

# The replay ends by itself, with the recorded Esc.
start "$WORK/play.txt" -play "-demofile=$DEMO"
wait_end $pid 60
echo "exit $?" >> "$WORK/play.txt"

# The same window is found again for the check of the registry.
start "$WORK/after.txt"
send "$WORK/after.txt" '^shutdown$' escape
wait_end $pid

# The game: recorded with a number, closed, played back by number.
if [ -x "$BUILD/quillory" ]; then
    game_window() { xdotool search --name "^Quillory - 1.0$" 2>/dev/null | tail -1; }
    "$BUILD/quillory" -recnum=3 > "$WORK/game_rec.txt" 2>&1 &
    pid=$!
    timeout 20 xdotool search --sync --name "^Quillory - 1.0$" > /dev/null || { end_all $pid; exit 1; }
    sleep 1.5
    for i in 1 2 3; do
        kill -0 $pid 2>/dev/null || break
        xdotool windowfocus --sync "$(game_window)" 2>/dev/null || true
        sleep 0.2
        xdotool key alt+F4
        sleep 2
    done
    wait_end $pid 20
    echo "exit $?" >> "$WORK/game_rec.txt"
    ls "$XDG_DATA_HOME"/*/*/ > "$WORK/game_files.txt" 2>&1
    "$BUILD/quillory" -playnum=1 > "$WORK/game_play.txt" 2>&1 &
    pid=$!
    wait_end $pid 40
    echo "exit $?" >> "$WORK/game_play.txt"
fi
exit 0
