#!/usr/bin/env bash
# The settings of the Options panel kept through mode changes, kills and
# exits, played on the real game: run_options_settings.sh BUILD_DIR WORK_DIR
# PART. Each start is a fresh player home on a private Xvfb of 1280 x 1024
# without a window manager, driven by real keys and clicks and read through
# the state dump and the registry file.
# PART "follow": the game starts in a window and a name is typed; Options is
# opened, Alt+Enter goes to full screen, the "Full screen" box must show it
# checked, and OK must leave the game in full screen. Then the other way:
# Options opened in full screen, Alt+Enter to a window, the box unchecked, OK
# leaves the window.
# PART "kill": the game starts in a window; in Options the music track is
# clicked, "Full screen" checked and Accept clicked; two seconds after the
# switch the game is killed (SIGKILL). The registry must hold the accepted
# mode and volume, and the next start must be in full screen.
# PART "volumes": the registry holds MusicVolume 29 and SfxVolume 58; the game
# starts, shows the volumes 0.29 and 0.58 and ends on SIGTERM; the stored
# values must be unchanged.
# WORK/result.txt holds one "ok ..." line per step, or the fault. Exit 77
# without Xvfb or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
PART=$3
# q EXPR over the state dump, private_xvfb, private_game_needs.
. "$(dirname "${BASH_SOURCE[0]}")/x_helpers.sh"
private_game_needs "$BUILD"
cd "$BUILD"

private_xvfb 150 250 1280x1024 "$WORK/xvfb.txt" 100 || exit 77
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; kill "$XVFB_PID" 2>/dev/null' EXIT
RESULT=$WORK/result.txt
: > "$RESULT"

# home NAME: a fresh configuration, data and runtime folder for the starts
# that follow.
home() {
    local h=$WORK/$1
    export XDG_CONFIG_HOME=$h/config XDG_DATA_HOME=$h/data XDG_RUNTIME_DIR=$h/run
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/kavo" && chmod 700 "$XDG_RUNTIME_DIR"
    export QUILLORY_STATE_DUMP=$h/state.json
}

# registry_set NAME=VALUE...: the game's registry file holds just these
# REG_DWORD values under its key.
registry_set() {
    python3 - "$XDG_CONFIG_HOME/kavo/registry.dat" "$@" <<'PY'
import struct, sys
key = b"SOFTWARE\\Tessaroy"
values = [a.split("=") for a in sys.argv[2:]]
body = struct.pack("<4sII", b"KREG", 1, 1) + struct.pack("<H", len(key)) + key + struct.pack("<I", len(values))
for name, value in values:
    body += struct.pack("<H", len(name)) + name.encode() + struct.pack("<IIi", 4, 4, int(value))
open(sys.argv[1], "wb").write(body)
PY
}

# registry_get NAME: the REG_DWORD value of that name under the game's key,
# "none" when it is missing.
registry_get() {
    python3 - "$XDG_CONFIG_HOME/kavo/registry.dat" "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], "rb").read()
at = 12
found = "none"
for _ in range(struct.unpack_from("<I", b, 8)[0]):
    n, = struct.unpack_from("<H", b, at); path = b[at + 2:at + 2 + n].decode().lower(); at += 2 + n
    count, = struct.unpack_from("<I", b, at); at += 4
    for _ in range(count):
        n, = struct.unpack_from("<H", b, at); name = b[at + 2:at + 2 + n].decode().lower(); at += 2 + n
        t, size = struct.unpack_from("<II", b, at); at += 8
        if path == "software\\tessaroy" and name == sys.argv[2].lower() and t == 4:
            found = struct.unpack_from("<i", b, at)[0]
        at += size
print(found)
PY
}

start() {
    rm -f "$QUILLORY_STATE_DUMP"
    ./quillory > "$WORK/game-$1.txt" 2>&1 &
    pid=$!
}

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

# need EXPR SECONDS WHAT: as until_true; on a failure "WHAT" goes to the
# result and the run ends.
need() {
    until_true "$1" "$2" && return 0
    echo "$3" >> "$RESULT"
    exit 1
}

# The game's window on the screen: X Y (0 0 in full screen).
window_place() {
    local w X=0 Y=0
    w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$w" ] && eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    echo "$X $Y"
}

# click NAME [DX]: clicks the control of that name (its centre, or DX from
# its left) through the window's place and its presentation rectangle.
click() {
    local x y X Y
    read -r X Y < <(window_place)
    x=$(q "int($X + d['window']['rect'][0] + (c['$1']['rect'][0] + ${2:-c['$1']['rect'][2] // 2}) * d['window']['rect'][2] / 1024)")
    y=$(q "int($Y + d['window']['rect'][1] + (c['$1']['rect'][1] + c['$1']['rect'][3] // 2) * d['window']['rect'][3] / 768)")
    xdotool mousemove "$x" "$y" click 1
}

# alt_enter: Alt+Enter to the game, the pointer resting on its picture (the
# keys go to the window under it).
alt_enter() {
    local X Y
    read -r X Y < <(window_place)
    xdotool mousemove $((X + $(q "d['window']['rect'][0] + d['window']['rect'][2] // 2"))) \
        $((Y + $(q "d['window']['rect'][1] + d['window']['rect'][3] // 2")))
    sleep 0.2
    xdotool key alt+Return
}

# first_start NAME: a start in a window that makes the player NAME and waits
# for the menu.
first_start() {
    registry_set ScreenMode=0
    start "$1"
    need "any(x['id'] == 101 and x['fly'] == 1 for x in d['dialogs']) and d['window']['windowed']" 120 \
        "no name dialog in a window"
    sleep 0.3
    xdotool type --delay 60 "$1"
    xdotool key Return
    need "len(d['players']) == 1 and d['screen'] == 'menu' and not d['dialogs']" 60 "no player made"
}

OPEN="any(x['fly'] == 1 for x in d['dialogs'])"
case $PART in
follow)
    home follow
    first_start Ada
    click Options
    need "$OPEN and c['FullScreen']['value'] is False" 30 "no Options panel in a window"
    alt_enter
    need "not d['window']['windowed']" 20 "no full screen after Alt+Enter"
    if until_true "c['FullScreen']['value'] is True" 5; then
        echo "ok checked after Alt+Enter to full screen" >> "$RESULT"
    else
        echo "the box stays unchecked in full screen" >> "$RESULT"
    fi
    click Accept
    need "not d['dialogs']" 30 "Options stays open after OK"
    sleep 1.5
    if [ "$(q "d['window']['windowed']")" = 0 ]; then
        echo "ok full screen kept after OK" >> "$RESULT"
    else
        echo "OK went back to a window" >> "$RESULT"
    fi
    # The other way: from full screen to a window (Alt+Enter first when OK
    # went back to the window).
    if [ "$(q "d['window']['windowed']")" = 1 ]; then
        alt_enter
        need "not d['window']['windowed']" 20 "no full screen after Alt+Enter from the menu"
    fi
    click Options
    need "$OPEN and c['FullScreen']['value'] is True" 30 "no Options panel in full screen"
    alt_enter
    need "d['window']['windowed']" 20 "no window after Alt+Enter"
    if until_true "c['FullScreen']['value'] is False" 5; then
        echo "ok unchecked after Alt+Enter to a window" >> "$RESULT"
    else
        echo "the box stays checked in a window" >> "$RESULT"
    fi
    click Accept
    need "not d['dialogs']" 30 "Options stays open after OK"
    sleep 1.5
    if [ "$(q "d['window']['windowed']")" = 1 ]; then
        echo "ok window kept after OK" >> "$RESULT"
    else
        echo "OK went back to full screen" >> "$RESULT"
    fi
    kill -TERM "$pid"
    wait "$pid"
    ;;
kill)
    home kill
    first_start Bo
    click Options
    need "$OPEN and c['FullScreen']['value'] is False" 30 "no Options panel in a window"
    click MusicVolume 150
    need "abs(d['music'] - 0.4) > 0.05" 10 "the music track took no click"
    music=$(q "round(d['music'] * 100)")
    click FullScreen
    need "c['FullScreen']['value'] is True" 10 "the box took no click"
    click Accept
    need "not d['window']['windowed']" 20 "no full screen after Accept"
    sleep 2
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    stored="ScreenMode $(registry_get ScreenMode) MusicVolume $(registry_get MusicVolume)"
    if [ "$stored" = "ScreenMode 1 MusicVolume $music" ]; then
        echo "ok stored before the kill" >> "$RESULT"
    else
        echo "after the kill: $stored, accepted ScreenMode 1 MusicVolume $music" >> "$RESULT"
    fi
    start Bo2
    need "d['screen'] == 'menu' and d['current'] == 0" 120 "no menu after the kill"
    if [ "$(q "d['window']['windowed']")" = 0 ]; then
        echo "ok the next start is in full screen" >> "$RESULT"
    else
        echo "the next start is in a window" >> "$RESULT"
    fi
    kill -TERM "$pid"
    wait "$pid"
    ;;
volumes)
    home volumes
    registry_set ScreenMode=0 MusicVolume=29 SfxVolume=58
    start volumes
    need "d['window']['windowed'] and any(x['fly'] == 1 for x in d['dialogs'])" 120 "no window with the name dialog"
    echo "read $(q "d['music']") $(q "d['sfx']")" >> "$RESULT"
    kill -TERM "$pid"
    wait "$pid"
    echo "exit $?" >> "$RESULT"
    echo "stored MusicVolume $(registry_get MusicVolume) SfxVolume $(registry_get SfxVolume)" >> "$RESULT"
    ;;
*)
    echo "no part $PART" >> "$RESULT"
    exit 1
    ;;
esac
pid=
exit 0
