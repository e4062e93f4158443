# Shell helpers of the X drivers and scripts that read the game's state dump,
# prepare its registry or start a private X server; sourced, it runs nothing
# itself.

# q EXPR: evaluates a Python expression over the state dump d (the file
# $QUILLORY_STATE_DUMP) with the controls by name in c; prints "" and fails
# while there is no dump.
q() { python3 - "$QUILLORY_STATE_DUMP" "$1" <<'PY' 2>/dev/null
import json, sys
try:
    d = json.load(open(sys.argv[1]))
except Exception:
    print(""); sys.exit(1)
c = {x["name"]: x for x in d["controls"]}
v = eval(sys.argv[2])
print(v if not isinstance(v, bool) else int(v))
PY
}

# descendants PID: the processes PID started, and theirs (read from /proc:
# no process tools needed).
descendants() {
    local -A kids=()
    local f line rest todo=$1 p c out=
    for f in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null < "$f" || continue
        rest=${line##*) }  # after "PID (NAME) ": STATE PPID ...
        rest=${rest#* }
        kids[${rest%% *}]+=" ${line%% *}"
    done
    while [ -n "$todo" ]; do
        p=${todo%% *}
        [ "$p" = "$todo" ] && todo= || todo=${todo#* }
        for c in ${kids[$p]:-}; do
            out+=" $c"
            todo+="${todo:+ }$c"
        done
    done
    echo $out
}

# end_all PID: ends the program PID and everything it started (SIGKILL), as a
# driver that gives up on a program must: a message box's process or another
# helper of a stuck program would otherwise stay on the display. The program
# is stopped first, so that it starts nothing more meanwhile.
end_all() {
    kill -STOP "$1" 2>/dev/null || return 0
    kill -KILL $(descendants "$1") "$1" 2>/dev/null
    return 0
}

# alive PID: the process runs (one that ended but was not waited for yet, a
# zombie, does not).
alive() {
    local line
    read -r line 2>/dev/null < "/proc/$1/stat" || return 1
    line=${line##*) }
    [ "${line%% *}" != Z ]
}

# ends_within PID TENTHS: waits up to TENTHS tenths of a second for the
# process PID to end; fails when it still runs.
ends_within() {
    local i
    for i in $(seq "$2"); do
        alive "$1" || return 0
        sleep 0.1
    done
    ! alive "$1"
}

# terminate PID: asks the program PID to end (SIGTERM) and ends it with all
# it started (end_all) when it still runs a minute later, so that a driver
# waiting for it never waits for good.
terminate() {
    kill -TERM "$1" 2>/dev/null
    ends_within "$1" 600 || end_all "$1"
}

# box_windows TITLE: the ids of the top-level windows titled TITLE. For the
# message boxes, which xdotool's search never finds (see x_windows.py).
X_HELPERS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
box_windows() { python3 "$X_HELPERS_DIR/x_windows.py" "$1" 2>/dev/null; }

# answer_box TITLE KEY [TRIES]: gives each shown box titled TITLE the
# keyboard focus and presses KEY there, whatever held the focus before; tried
# once a second until no such box shows (at most TRIES times, default 5).
# Fails when a box still shows.
answer_box() {
    local w try
    for try in $(seq "${3:-5}"); do
        [ -n "$(box_windows "$1")" ] || return 0
        for w in $(box_windows "$1"); do
            timeout 5 xdotool windowfocus --sync "$w" 2>/dev/null || continue
            xdotool key --clearmodifiers "$2"
        done
        sleep 1
    done
    [ -z "$(box_windows "$1")" ]
}

# answer_fatal_box PID: the program PID told a fatal error; waits while it
# runs for its box (one posted from the loading thread shows once that thread
# has ended: up to 120 s) and answers it with Return in the box's own window.
# Nothing to answer where the X server shows no box: the program then ends
# by itself.
answer_fatal_box() {
    local until=$((SECONDS + 120))
    while [ $SECONDS -lt $until ]; do
        [ -n "$(box_windows "FATAL ERROR")" ] && break
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
    answer_box "FATAL ERROR" Return 10
}

# windowed_registry: the programs' registry under XDG_CONFIG_HOME holds the
# game's ScreenMode 0 only, so the game starts in a window.
windowed_registry() {
    mkdir -p "$XDG_CONFIG_HOME/kavo"
    python3 - "$XDG_CONFIG_HOME/kavo/registry.dat" <<'PY'
import struct, sys
key, name = b"SOFTWARE\\Tessaroy", b"ScreenMode"
body = struct.pack("<4sII", b"KREG", 1, 1) + struct.pack("<H", len(key)) + key + struct.pack("<I", 1)
body += struct.pack("<H", len(name)) + name + struct.pack("<III", 4, 4, 0)
open(sys.argv[1], "wb").write(body)
PY
}

# private_xvfb FIRST LAST SIZE LOG TRIES: starts an Xvfb of SIZE (WxH, 24
# bits, no TCP, no reset) on the first display number from FIRST to LAST
# that no server holds, its output in LOG; exports DISPLAY, sets XVFB_PID
# (empty when none started) and waits up to TRIES tenths of a second for the
# server. Two drivers starting together may pick the same number: the server
# that loses it ends at once, and the next number is tried. Fails when no
# number is free or the server does not answer.
private_xvfb() {
    local n i owner
    XVFB_PID=
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "${3}x24" -nolisten tcp -noreset > "$4" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        for i in $(seq "$5"); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            # The server holding the number writes its process id in the lock.
            owner=$(tr -d ' \n' 2>/dev/null < "/tmp/.X$n-lock")
            [ "$owner" = "$XVFB_PID" ] && xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        if kill -0 "$XVFB_PID" 2>/dev/null; then
            return 1  # ours, but it does not answer
        fi
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    done
    return 1
}

# private_game_needs BUILD: a driver with an X server of its own needs Xvfb,
# xdotool and the built game (exits 77 without them); python3 is called
# straight from the system, and the game plays no sound.
private_game_needs() {
    command -v Xvfb >/dev/null || exit 77
    command -v xdotool >/dev/null || exit 77
    [ -x "$1/quillory" ] || exit 77
    if [ -x /usr/bin/python3 ]; then
        python3() { /usr/bin/python3 "$@"; }
    fi
    export SDL_AUDIODRIVER=dummy
}
