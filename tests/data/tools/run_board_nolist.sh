#!/usr/bin/env bash
# The test-board hook with a content whose free-play stage list is empty:
# run_board_nolist.sh BUILD_DIR WORK_DIR. The game starts windowed with
# QUILLORY_TEST_BOARD on a free-play board; the board cannot start, and the
# title screen must hand over to the main menu instead of drawing the images
# it has just released. Writes WORK/result.txt ("ok menu" or the fault) and
# WORK/game.txt. Exit 77 without a display or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy QUILLORY_STATE_DUMP=$WORK/state.json QUILLORY_TEST_BOARD=simple:board16.txt
mkdir -p "$WORK/fixture/stages"
: > "$WORK/fixture/stages/stagessimple.txt"
bash "$HERE/make_fixture_pak.sh" "$BUILD" "$WORK/fixture" "$WORK/game" > "$WORK/pak.txt" 2>&1 ||
    { echo "no fixture: $(cat "$WORK/pak.txt")" > "$WORK/result.txt"; exit 0; }
windowed_registry
"$BUILD/quillory" -changedir="$WORK/game" > "$WORK/game.txt" 2>&1 &
pid=$!
for i in $(seq 1800); do
    if ! kill -0 $pid 2>/dev/null; then
        wait $pid
        echo "the game ended ($?) before the menu" > "$WORK/result.txt"
        exit 0
    fi
    if python3 -c "import json,sys; sys.exit(0 if json.load(open('$QUILLORY_STATE_DUMP'))['screen'] == 'menu' else 1)" 2>/dev/null; then
        sleep 1
        kill -0 $pid 2>/dev/null && echo "ok menu" > "$WORK/result.txt" || echo "the game ended at the menu" > "$WORK/result.txt"
        terminate $pid
        wait $pid
        exit 0
    fi
    sleep 0.1
done
echo "timeout: no menu" > "$WORK/result.txt"
end_all $pid
exit 0
