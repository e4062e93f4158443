#!/usr/bin/env bash
# A minigame in the game itself, reached the way a player reaches it:
# run_quillory_minigame.sh BUILD_DIR WORK_DIR TYPE.
#
# The game runs windowed on WORK/game/main.pak: the built content with a
# fixture laid over it, a first stage whose first level has story pages
# before it and minigame TYPE after them (minigame_level_pak.sh). A fresh player
# starts there (QUILLORY_TEST_BOARD=adventure:board16.txt). The driver
# clicks the board's "SkipDialog" button, which ends the story pages and
# opens the minigame; plays it (minigame_driver.py: solved or skipped by
# clicks computed from the state dump), then checks that the board got
# exactly one report, that the level goes on into play afterwards, and
# that no second report comes later.
#
# Writes WORK/result.txt ("ok ..." or the fault), WORK/steps.txt (the steps
# and their times), WORK/TYPE.story.png (the story page),
# WORK/TYPE.dealt.png/.json
# (the minigame shown), WORK/TYPE.finished.png/.json (the finished game),
# WORK/TYPE.end.json (the last dump), WORK/TYPE.board.png (the level in
# play after it) and WORK/game.txt (the game's output). Exit 77 without a
# display or xdotool.
#
# Adding a type's solving steps: write solve_TYPE(session) in
# minigame_driver.py and put it in SOLVERS; it returns "solved" or
# "skipped" (the end the game must report). Without one the type is
# skipped with the board's SkipGame button as soon as its game shows, which
# already checks the hosting.
set -u
. "$(dirname "$0")/x_driver.sh"
TYPE=$3
# The first level: story pages, then minigame TYPE.
bash "$HERE/minigame_level_pak.sh" "$BUILD" "$GAME" "$TYPE" || exit 1
windowed_registry

export QUILLORY_STATE_DUMP=$WORK/state.json QUILLORY_BOARD_STATE=$WORK/board.json
export QUILLORY_TEST_BOARD=adventure:board16.txt
rm -f "$QUILLORY_STATE_DUMP" "$QUILLORY_BOARD_STATE"
"$BUILD/quillory" -changedir="$GAME" > "$WORK/game.txt" 2>&1 &
pid=$!
PYTHONPATH=$HERE python3 - "$WORK" "$BUILD" "$pid" "$TYPE" <<'PY'
import json, os, shutil, sys
import minigame_driver as md

s, type_ = md.game_session(sys.argv)

try:
    # The story pages before the level; "SkipDialog" ends them and the
    # minigame opens.
    md.skip_story_pages(s, type_, "%d.story" % type_)
    g = s.wait(lambda g: g["type"] == type_ and g.get("alpha", 255) == 255, "minigame %d to show" % type_, 120)
    s.shot("%d.dealt" % type_)
    end = md.play(s, type_)
    # The finished board (a picture puzzle's board state 2; other kinds as
    # they show when their end is reported).
    if s.poll(lambda g: g.get("state") == 2 or g.get("phase", 0) >= 1, 60) is not None:
        s.shot("%d.finished" % type_)
    b = s.wait(lambda b: b["minigame"]["reports"] >= 1, "the board to hear of the end", 300, "board")
    g = s.game()
    if g is not None and "skipped" in g and g["skipped"] != (end == "skipped"):
        raise md.Fault("the game ended %s, not %s" % ("skipped" if g["skipped"] else "solved", end))
    if not os.path.exists(os.path.join(s.work, "%d.finished.png" % type_)):
        s.shot("%d.finished" % type_)
    # The level goes on: the banner, then the board in play.
    b = s.wait(lambda b: b["state"] == 3 and b["tiles"] > 0, "the level to go on", 300, "board")
    if b["minigame"]["running"]:
        raise md.Fault("the minigame still runs in play")
    s.shot("%d.board" % type_)
    md.close_help_page(s)
    # Two seconds of play later the board has still heard of one end only.
    for _ in range(2):
        start = b["timer"]
        b = s.wait(lambda b: b["timer"] != start, "the timer to run", 60, "board")
    if b["minigame"]["reports"] != 1:
        raise md.Fault("%d reports of the end" % b["minigame"]["reports"])
    g = s.game()
    if g is not None and g.get("reports", 1) != 1:
        raise md.Fault("the minigame's own count of reports: %d" % g["reports"])
    s.result("ok %s, %d clicks" % (end, s.clicks))
except md.Fault as e:
    s.result(str(e))
d = s.state()
if d is not None:
    json.dump(d, open(os.path.join(s.work, "%d.end.json" % type_), "w"))
PY
terminate $pid
wait $pid
echo "exit $?" > "$WORK/exit.txt"
exit 0
