#!/usr/bin/env bash
# A game folder whose first level has a story page before it and minigame
# TYPE after it: minigame_level_pak.sh BUILD_DIR GAME_DIR TYPE. GAME_DIR gets
# the built content with a fixture laid over it (make_fixture_pak.sh): a
# first stage of one level ("Games=1,TYPE", the content's garden stage
# otherwise) whose story page types its text slowly, so only the board's
# "SkipDialog" button ends the pages soon; and the 16-tile layout of
# tests/data/boardscreen under "Layouts/". Exit 1 naming the fault.
set -u
BUILD=$(cd "$1" && pwd)
GAME=$2
TYPE=$3
HERE=$(cd "$(dirname "$0")" && pwd)
FIXTURE=$(mktemp -d "${TMPDIR:-/tmp}/minigame_level.XXXXXX")
trap 'rm -rf "$FIXTURE"' EXIT
rm -rf "$GAME"
mkdir -p "$GAME/Layouts" "$FIXTURE/stages" "$FIXTURE/data/dialogs"
printf '[Stages]\nS01=stages/minigame.txt\n' > "$FIXTURE/stages/stages.txt"
grep -v -e '^Games=' -e '^Levels=' -e '^Dialogs=' "$BUILD/content/pak/stages/garden.txt" |
    sed "s/^\[Main\]\$/[Main]\nGames=1,$TYPE\nLevels=1\nDialogs=minigame/" > "$FIXTURE/stages/minigame.txt"
printf '[Main]\nPagesCount=1\nShowGirl=0\n[Page0]\nText0=312,300,400,60,StoryGarden1,24323f,0,100000,100000\n' \
    > "$FIXTURE/data/dialogs/minigame.txt"
bash "$HERE/make_fixture_pak.sh" "$BUILD" "$FIXTURE" "$GAME" || exit 1
cp "$HERE/../boardscreen/Layouts/board16.txt" "$GAME/Layouts/"
