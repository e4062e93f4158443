# Sourced by the X input drivers after BUILD and WORK are set: exits 77 when
# there is no display or no xdotool, takes the input lock, waits for the X
# server and gives the programs a private configuration, data and runtime
# folder under WORK.
[ -n "${DISPLAY:-}" ] || exit 77
command -v xdotool >/dev/null || exit 77
# One driver of real input at a time: the programs take the focus when they
# start. The lock is held by a small process of its own that lives as long as
# this driver (it looks every fifth of a second): no program the driver starts
# inherits it, so nothing left behind (a stuck game, a message box's process)
# keeps the next driver waiting.
x_input_lock() {
    exec 9>"$2" && flock 9 || exit 1
    echo held
    exec > /dev/null
    while kill -0 "$1" 2>/dev/null; do sleep 0.2; done
}
X_DRIVER_PID=$BASHPID
exec 8< <(x_input_lock "$X_DRIVER_PID" "${TMPDIR:-/tmp}/kavo-xinput.lock" 2>/dev/null < /dev/null)
read -r X_LOCK <&8
exec 8<&-
[ "${X_LOCK:-}" = held ] || { echo "the X input lock could not be taken"; exit 1; }
# The X server may refuse a connection for a moment (busy, or resetting after
# its last client left): wait for it before driving input; never reaching it
# fails the run.
for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    [ $i -eq 10 ] && { echo "display $DISPLAY not reachable"; exit 1; }
    sleep 0.5
done
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# send OUT PATTERN ACTION...: focuses the window the driver's window()
# prints and runs ACTION with the window's id until OUT holds one more line
# matching PATTERN (at most three tries; other programs on the display may
# take the focus meanwhile).
send() {
    local out=$1 pattern=$2
    shift 2
    local before tries=0
    before=$(grep -c "$pattern" "$out")
    while [ $tries -lt 3 ]; do
        local win
        win=$(window)
        xdotool windowfocus --sync "$win" 2>/dev/null || true
        sleep 0.2
        "$@" "$win"
        local waited=0
        while [ $waited -lt 20 ]; do
            sleep 0.1
            [ "$(grep -c "$pattern" "$out")" -gt "$before" ] && return 0
            waited=$((waited + 1))
        done
        tries=$((tries + 1))
    done
    return 1
}

# finish PID: waits up to ten seconds for the program to end (ends it
# otherwise, see terminate) and prints "exit CODE".
finish() {
    local pid=$1 waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -0 "$pid" 2>/dev/null && terminate "$pid"
    wait "$pid"
    echo "exit $?"
}

# The drivers ask python for every reading of a state dump: a version
# manager's shim in front of it costs most of a second a call, so the
# system's own interpreter is used where there is one.
if [ -x /usr/bin/python3 ]; then
    python3() { /usr/bin/python3 "$@"; }
fi

# q EXPR and windowed_registry.
. "$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"

# For the drivers of the game's state dump (QUILLORY_STATE_DUMP) with the
# game's process in $pid:
# click NAME [DX]: clicks the control of that name (its centre, or DX from its
# left), through the window's place and its presentation rectangle.
click() {
    local x y w X=0 Y=0
    # The rectangle is in window pixels: add the window's place on the screen.
    w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$w" ] && eval "$(xdotool getwindowgeometry --shell "$w")"
    x=$(q "int($X + d['window']['rect'][0] + (c['$1']['rect'][0] + ${2:-c['$1']['rect'][2] // 2}) * d['window']['rect'][2] / 1024)")
    y=$(q "int($Y + d['window']['rect'][1] + (c['$1']['rect'][1] + c['$1']['rect'][3] // 2) * d['window']['rect'][3] / 768)")
    xdotool mousemove "$x" "$y" click 1
}
