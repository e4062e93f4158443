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
