#!/usr/bin/env bash
# Every screen of the game, looked at: builds the Release game with its
# content, drives it under its own X display (real clicks and keys, led by
# the state dumps) through its screens and panels and writes one numbered
# PNG per screen and their contact sheet (sheet.png) into OUTDIR, with the
# list of steps and any fault in OUTDIR/screens.txt.
#   bash scripts/screens.sh OUTDIR [BUILD]      (BUILD default: build, as play.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bash scripts/screens.sh OUTDIR [BUILD]" >&2; exit 2; }
mkdir -p "$1"
OUT=$(cd "$1" && pwd)
BUILD=${2:-build}
bash scripts/deps.sh
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target quillory content xshot contactsheet minigamehost
BUILD=$(cd "$BUILD" && pwd)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A private configuration and data folder: a first start, windowed.
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy
export QUILLORY_STATE_DUMP=$WORK/state.json QUILLORY_BOARD_STATE=$WORK/board.json
rm -f "$OUT"/[0-9][0-9]-*.png "$OUT/sheet.png"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" python3 scripts/screens.py "$BUILD" "$OUT" "$WORK"
"$BUILD/tools/contactsheet" --sheet "$OUT/sheet.png" "$OUT"/[0-9][0-9]-*.png > /dev/null
cat "$OUT/screens.txt"
! grep -q FAULT "$OUT/screens.txt"
