#!/usr/bin/env bash
# Drives kavosample with real X input: run_sample.sh BUILD_DIR WORK_DIR
# Exit 77 when there is no display or no xdotool.
set -u
BUILD=$1
WORK=$2
. "$(dirname "$0")/x_session.sh"
SAMPLE=$BUILD/tools/kavosample

window() { xdotool search --name "^Kavo Sample$" 2>/dev/null | head -1; }

type_hi() { xdotool type --delay 50 "hi"; }
click_button() { xdotool mousemove --window "$1" 320 410 click 1; }
# The button's centre (320, 410 of 640 x 480) on the full-screen window, where
# the picture is scaled to fit the window and centred (without a window
# manager the window may keep the picture's size).
click_button_fullscreen() {
    local pos win=$1
    # Right after the switch the window may not be found by its name yet.
    [ -n "$win" ] || win=$(timeout 5 xdotool search --sync --name "^Kavo Sample$" 2>/dev/null | head -1)
    [ -n "$win" ] || return 0
    pos=$(xdotool getwindowgeometry "$win" | awk '/Position/ { split($2, p, ","); x = p[1]; y = p[2] }
        /Geometry/ { split($2, g, "x"); w = g[1]; h = g[2] }
        END { s = w / 640; if (h / 480 < s) s = h / 480;
              printf "%d %d", x + (w - 640 * s) / 2 + 320 * s, y + (h - 480 * s) / 2 + 410 * s }')
    xdotool mousemove $pos click 1
}
alt_enter() { xdotool key alt+Return; }
escape() { xdotool key Escape; }

run_once() {  # $1: output file
    "$SAMPLE" > "$1" 2> "$1.err" &
    local pid=$!
    timeout 20 xdotool search --sync --name "^Kavo Sample$" > /dev/null || { end_all $pid; return 1; }
    sleep 0.5
    send "$1" '^char 105$' type_hi
    send "$1" '^clicked' click_button
    # A second start hands over to the first and ends; never wait on it for ever.
    timeout 30 "$SAMPLE" > "$1.second" 2>&1
    echo "second exit $?" >> "$1.second"
    sleep 0.5
    send "$1" '^windowed 0$' alt_enter
    send "$1" '^clicked' click_button_fullscreen
    send "$1" '^windowed 1$' alt_enter
    send "$1" '^shutdown$' escape
    local waited=0
    while kill -0 $pid 2>/dev/null && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -0 $pid 2>/dev/null && terminate $pid
    wait $pid
    echo "exit $?" >> "$1"
}

run_once "$WORK/run1.txt"
run_once "$WORK/run2.txt"
exit 0
