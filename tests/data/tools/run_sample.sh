#!/usr/bin/env bash
# Drives kavosample with real X input: run_sample.sh BUILD_DIR WORK_DIR
# Exit 77 when there is no display or no xdotool.
set -u
BUILD=$1
WORK=$2
[ -n "${DISPLAY:-}" ] || exit 77
command -v xdotool >/dev/null || exit 77
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
SAMPLE=$BUILD/tools/kavosample

focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.2; }

run_once() {  # $1: output file; sends a click, keys, Alt+Enter twice, a second start, Esc
    "$SAMPLE" > "$1" 2> "$1.err" &
    local pid=$!
    local win
    win=$(timeout 20 xdotool search --sync --name "^Kavo Sample$" | head -1)
    [ -n "$win" ] || { kill $pid; echo "no window" >> "$1"; return 1; }
    sleep 0.5
    focus "$win"
    xdotool type --delay 50 "hi"
    # Other tests may open windows on the same display meanwhile: the click
    # is repeated until the sample reports it (at most three tries).
    local before tries=0
    before=$(grep -c '^clicked' "$1")
    while [ $tries -lt 3 ]; do
        focus "$win"
        xdotool mousemove --window "$win" 320 410 click 1
        sleep 0.4
        [ "$(grep -c '^clicked' "$1")" -gt "$before" ] && break
        tries=$((tries + 1))
    done
    "$SAMPLE" > "$1.second" 2>&1
    echo "second exit $?" >> "$1.second"
    sleep 0.5
    focus "$win"
    xdotool key alt+Return
    sleep 0.8
    win=$(xdotool search --name "^Kavo Sample$" | head -1)
    focus "$win"
    xdotool key alt+Return
    sleep 0.8
    win=$(xdotool search --name "^Kavo Sample$" | head -1)
    focus "$win"
    xdotool key Escape
    wait $pid
    echo "exit $?" >> "$1"
}

run_once "$WORK/run1.txt"
run_once "$WORK/run2.txt"
exit 0
