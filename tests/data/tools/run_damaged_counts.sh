#!/usr/bin/env bash
# Crafted archives whose counts are far beyond the game's limits, played on the
# real game: run_damaged_counts.sh BUILD_DIR WORK_DIR. Each case lays a fixture
# over the built content (make_fixture_pak.sh) and starts the game windowed:
#   stages   - the free-play stage list names 50,000 stages (each a stage file
#              of 100,000 levels);
#   buttons  - the main menu's description holds 200,000 buttons.
# The game must not grow: it tells the damaged file with its limit ("FATAL
# ERROR: ..." on stderr and in its box), the box (a window of its own
# process, found by its title) is given the focus and answered with Return,
# and the game ends with code 1. Writes WORK/result.txt, one line per case:
# "CASE exit CODE peak-under-limit 0|1" followed by the error line, and
# WORK/CASE.txt (the game's output) and WORK/peaks.txt (the peak sizes).
# Exit 77 without a display or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy
RESULT=$WORK/result.txt
: > "$RESULT"
# Far more than the game needs at these limits (a sanitised build included),
# far less than what the counts would take unchecked.
PEAK_LIMIT_KB=$((1500 * 1024))

make_case() {
    local name=$1 fixture=$WORK/fixture_$1
    mkdir -p "$fixture/stages" "$fixture/ui"
    python3 - "$name" "$fixture" <<'PY'
import sys
name, fixture = sys.argv[1], sys.argv[2]
def big_stage():
    with open(fixture + "/stages/big.txt", "w") as f:
        f.write("[Main]\nName=StageBig\n")
        for i in range(100000):
            f.write("[Level%06d]\nLayout=cross.lay\n" % i)
if name == "stages":
    big_stage()
    with open(fixture + "/stages/stagessimple.txt", "w") as f:
        f.write("[Stages]\n" + "".join("S%06d=stages/big.txt\n" % i for i in range(50000)))
elif name == "buttons":
    with open(fixture + "/ui/main.txt", "w") as f:
        for i in range(200000):
            f.write("[B%06d]\nType=DialogButton\nDescription=DialogButton\nID=1\nCaption=Ok\nPosition=1,1,40,20\n" % i)
PY
    bash "$HERE/make_fixture_pak.sh" "$BUILD" "$fixture" "$WORK/game_$name" > "$WORK/pak_$name.txt" 2>&1
}

run_case() {
    local name=$1 out=$WORK/$1.txt peak=0 hwm code
    make_case "$name" || { echo "$name no fixture: $(cat "$WORK/pak_$name.txt")" >> "$RESULT"; return; }
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    windowed_registry
    "$BUILD/quillory" -changedir="$WORK/game_$name" > "$out" 2>&1 &
    pid=$!
    # Until the error is told (or the game ends, or 120 s pass), watching the
    # peak memory.
    for i in $(seq 1200); do
        hwm=$(awk '/^VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null)
        [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
        grep -q "FATAL ERROR" "$out" && break
        kill -0 $pid 2>/dev/null || break
        [ "$peak" -gt "$PEAK_LIMIT_KB" ] && break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null && grep -q "FATAL ERROR" "$out"; then
        answer_fatal_box $pid
    fi
    ends_within $pid 1200 || end_all $pid
    wait $pid
    code=$?
    echo "$name exit $code peak-under-limit $([ "$peak" -le "$PEAK_LIMIT_KB" ] && echo 1 || echo 0)" >> "$RESULT"
    grep -m1 "FATAL ERROR" "$out" >> "$RESULT"
    echo "$name peak $peak kB" >> "$WORK/peaks.txt"
}

for c in ${CASES:-stages buttons}; do run_case $c; done
exit 0
