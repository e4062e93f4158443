#!/usr/bin/env bash
# The X server ends while the game starts: run_display_loss.sh BUILD_DIR
# WORK_DIR [RUNS]. Each run starts a private Xvfb, starts the game on it
# (fresh settings and data folders under WORK/N) and kills the server at a
# random moment of the first two seconds; then waits up to five seconds for
# the game to end. Writes one line per run to WORK/runs.txt:
#   run N killed-after MS exit CODE|hung ended-after MS crash yes|no
# (CODE is "signal S" when a signal ended the game; crash says whether a
# crash report, raw or written out, lies in its data folder). Exit 77 without
# Xvfb.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
RUNS=${3:-20}
command -v Xvfb >/dev/null || exit 77
. "$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"  # end_all
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
: > "$WORK/runs.txt"

now_ms() { date +%s%3N; }

for n in $(seq "$RUNS"); do
    dir=$WORK/$n
    mkdir -p "$dir/run"
    chmod 700 "$dir/run"
    # The server picks a free display number and writes it to fd 3.
    exec 3> "$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$dir/xvfb.txt" 2>&1 &
    xvfb=$!
    exec 3>&-
    for i in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$dir/display" ]; then
        kill $xvfb 2>/dev/null
        wait $xvfb 2>/dev/null
        echo "run $n no server" >> "$WORK/runs.txt"
        continue
    fi
    display=:$(head -1 "$dir/display")
    delay=$((RANDOM % 2000))
    start=$(now_ms)
    DISPLAY=$display XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_RUNTIME_DIR=$dir/run \
        "$BUILD/quillory" > "$dir/game.txt" 2>&1 &
    game=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -KILL $xvfb 2>/dev/null
    wait $xvfb 2>/dev/null
    killed=$(now_ms)
    code=hung
    while [ $(( $(now_ms) - killed )) -lt 5000 ]; do
        if ! kill -0 $game 2>/dev/null; then
            wait $game
            status=$?
            if [ $status -gt 128 ]; then code="signal $((status - 128))"; else code=$status; fi
            break
        fi
        sleep 0.02
    done
    ended=$(( $(now_ms) - killed ))
    if [ "$code" = hung ]; then
        end_all $game
        wait $game 2>/dev/null
    fi
    # A report process the crash started writes crash.txt a moment later.
    sleep 0.3
    crash=no
    [ -n "$(find "$dir/data" \( -name crash.txt -o -name crash.raw \) 2>/dev/null | head -1)" ] && crash=yes
    echo "run $n killed-after $((killed - start)) exit $code ended-after $ended crash $crash" >> "$WORK/runs.txt"
done
exit 0
