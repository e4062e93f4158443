#!/usr/bin/env bash
# Full screen on desktops of several sizes: run_fullscreen.sh BUILD_DIR
# WORK_DIR [WxH...] (default 1920x1080 1366x768 2560x1440 1280x1024). For each
# size a private Xvfb of that size (no window manager) and a first start of
# the game (full screen, its default): the name dialog is answered, then on the
# menu the screenshot WORK/WxH.png and the state dump WORK/WxH.json are taken,
# and a click on the Options button, mapped through the dump's presentation
# rectangle, must open the options panel. WORK/WxH.txt holds "rect X Y W H",
# "options open" (or the fault) and the exit line. Exit 77 without Xvfb or
# xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
SIZES=${*:-1920x1080 1366x768 2560x1440 1280x1024}
# q EXPR over the state dump, private_xvfb, private_game_needs.
. "$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"
private_game_needs "$BUILD"
cd "$BUILD"

# until_true EXPR: waits up to 120 s; false on a timeout.
until_true() {
    for i in $(seq 1200); do
        [ "$(q "$1")" = 1 ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

status=0
for size in $SIZES; do
    out=$WORK/$size.txt
    : > "$out"
    private_xvfb 150 250 "$size" "$WORK/$size.xvfb.txt" 100
    home=$WORK/$size.home
    export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    export QUILLORY_STATE_DUMP=$WORK/$size.state.json
    ./quillory > "$WORK/$size.game.txt" 2>&1 &
    pid=$!
    if until_true "any(x['id'] == 101 and x['fly'] == 1 for x in d['dialogs'])"; then
        xdotool type --delay 50 "Ada"
        xdotool key Return
    fi
    if until_true "d['screen'] == 'menu' and not d['dialogs'] and not d['window']['windowed']"; then
        sleep 1
        cp "$QUILLORY_STATE_DUMP" "$WORK/$size.json"
        "$BUILD/tools/xshot" 0 0 "${size%x*}" "${size#*x}" "$WORK/$size.png"
        echo "rect $(q "' '.join(str(v) for v in d['window']['rect'])")" >> "$out"
        x=$(q "int(d['window']['rect'][0] + (c['Options']['rect'][0] + c['Options']['rect'][2] // 2) * d['window']['rect'][2] / 1024)")
        y=$(q "int(d['window']['rect'][1] + (c['Options']['rect'][1] + c['Options']['rect'][3] // 2) * d['window']['rect'][3] / 768)")
        xdotool mousemove "$x" "$y"
        sleep 0.2
        xdotool mousemove "$((x + 1))" "$y" click 1
        if until_true "any(x['fly'] == 1 for x in d['dialogs']) and 'Accept' in c"; then
            echo "options open" >> "$out"
        else
            echo "no options panel after a click at $x $y" >> "$out"
        fi
    else
        echo "no menu" >> "$out"
    fi
    terminate "$pid"
    wait "$pid"
    echo "exit $?" >> "$out"
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    grep -q "^options open" "$out" || status=1
done
exit $status
