#!/usr/bin/env bash
# SIGTERM while the game loads ends it: run_sigterm_loading.sh BUILD_DIR WORK_DIR.
#   init    - both stage lists at their limits (500 stages of 500 levels, the
#             longest load the limits allow, read on the main thread before
#             the loop runs): SIGTERM as soon as the window exists (it is
#             made just before that load);
#   thread  - the loading thread held back 60 s (QUILLORY_SLOW_LOADING):
#             SIGTERM once the title screen shows.
# Writes WORK/result.txt, one line per case: "CASE exit CODE in TIME" where
# TIME is "time" when the game ended within the case's bound (init 120 s,
# thread 10 s) and "late" otherwise, and WORK/CASE.txt (the game's output).
# Exit 77 without a display or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy QUILLORY_STATE_DUMP=$WORK/state.json
RESULT=$WORK/result.txt
: > "$RESULT"
windowed_registry

mkdir -p "$WORK/fixture/stages"
python3 - "$WORK/fixture" <<'PY'
import sys
fx = sys.argv[1]
with open(fx + "/stages/big.txt", "w") as f:
    f.write("[Main]\nName=StageBig\n" + "".join("[Level%03d]\nLayout=cross.lay\n" % i for i in range(500)))
for name in ("stages.txt", "stagessimple.txt"):
    with open(fx + "/stages/" + name, "w") as f:
        f.write("[Stages]\n" + "".join("S%03d=stages/big.txt\n" % i for i in range(500)))
PY
bash "$HERE/make_fixture_pak.sh" "$BUILD" "$WORK/fixture" "$WORK/game_init" > "$WORK/pak.txt" 2>&1 ||
    { echo "no fixture: $(cat "$WORK/pak.txt")" > "$RESULT"; exit 0; }

# ends NAME BOUND: waits up to BOUND seconds for the game to end after the
# signal and writes the case's line.
ends() {
    local name=$1 bound=$2 code when=time
    for i in $(seq $((bound * 10))); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then
        when=late
        end_all $pid
    fi
    wait $pid
    code=$?
    echo "$name exit $code in $when" >> "$RESULT"
}

# init: the stage lists are read before the loop runs; the signal is taken
# once it does.
rm -f "$QUILLORY_STATE_DUMP"
"$BUILD/quillory" -changedir="$WORK/game_init" > "$WORK/init.txt" 2>&1 &
pid=$!
for i in $(seq 600); do [ -n "$(xdotool search --pid $pid 2>/dev/null)" ] && break; sleep 0.05; done
[ -s "$QUILLORY_STATE_DUMP" ] && echo "init: the load was over before the signal" >> "$RESULT"
kill -TERM $pid
ends init 120

# thread: the main loop runs while the loading thread is held back.
rm -f "$QUILLORY_STATE_DUMP"
QUILLORY_SLOW_LOADING=60000 "$BUILD/quillory" > "$WORK/thread.txt" 2>&1 &
pid=$!
for i in $(seq 600); do [ "$(q "d['screen']")" = title ] && break; sleep 0.1; done
kill -TERM $pid
ends thread 10
exit 0
