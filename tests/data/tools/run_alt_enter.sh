#!/usr/bin/env bash
# Alt+Enter from the name dialog of a first start, then a name and Return:
# run_alt_enter.sh BUILD_DIR WORK_DIR [RUNS]. RUNS (default 6) fresh starts of
# the game (full screen, its default) on a private Xvfb of 1280 x 1024 without
# a window manager. Once the name dialog is open, Alt+Enter goes to the game:
# on odd runs as one quick chord (xdotool key alt+Return), on even runs with
# Alt still held until the game shows its window, as a player who lets go of
# Alt late. Then the name "AdaN" is typed and Return pressed: the player must
# be made, the dialog closed and the game still in its window. WORK/result.txt
# holds one line per run, "ok N quick|held" or the fault. Exit 77 without
# Xvfb or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
RUNS=${3:-6}
# q EXPR over the state dump, private_xvfb, private_game_needs.
. "$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"
private_game_needs "$BUILD"
cd "$BUILD"

private_xvfb 150 250 1280x1024 "$WORK/xvfb.txt" 100 || exit 77
trap 'kill "$XVFB_PID" 2>/dev/null' EXIT
RESULT=$WORK/result.txt
: > "$RESULT"

# until_true EXPR SECONDS: waits until the expression over the dump holds;
# false on a timeout or when the game ended.
until_true() {
    local i
    for i in $(seq $(($2 * 10))); do
        [ "$(q "$1")" = 1 ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

status=0
for run in $(seq "$RUNS"); do
    if [ $((run % 2)) = 1 ]; then how=quick; else how=held; fi
    home=$WORK/run$run
    export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    export QUILLORY_STATE_DUMP=$home/state.json
    ./quillory > "$home/game.txt" 2>&1 &
    pid=$!
    verdict=
    if ! until_true "any(x['id'] == 101 and x['fly'] == 1 for x in d['dialogs']) and not d['window']['windowed']" 120; then
        verdict="no name dialog in full screen"
    else
        # The pointer rests in the middle, where the window will be: the keys
        # go to the window under it.
        xdotool mousemove 640 512
        if [ $how = quick ]; then
            xdotool key alt+Return
        else
            xdotool keydown alt key Return
        fi
        until_true "d['window']['windowed']" 20 || verdict="no window after Alt+Enter"
        [ $how = held ] && { sleep 0.3; xdotool keyup alt; }
        if [ -z "$verdict" ]; then
            sleep 0.5
            xdotool type --delay 60 "Ada$run"
            sleep 0.3
            xdotool key Return
            if until_true "any(p['name'] == 'Ada$run' for p in d['players']) and not d['dialogs']" 20; then
                sleep 0.5
                [ "$(q "d['window']['windowed']")" = 1 ] || verdict="the player made, but back in full screen"
            else
                verdict="no player: players $(q "[p['name'] for p in d['players']]"), windowed $(q "d['window']['windowed']"), dialogs $(q "d['dialogs']")"
            fi
        fi
    fi
    [ -n "$verdict" ] || verdict=ok
    if [ "$verdict" = ok ]; then
        echo "ok $run $how" >> "$RESULT"
    else
        echo "run $run $how: $verdict" >> "$RESULT"
        status=1
    fi
    terminate "$pid"
    wait "$pid"
done
exit $status
