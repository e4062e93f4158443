#!/usr/bin/env bash
# The story page between a level and its minigame, reached the way a player
# reaches it: run_story_page.sh BUILD_DIR WORK_DIR MODE.
#
# The game runs windowed on the built content with the 16-tile layout of
# tests/data/boardscreen under "Layouts/"; a fresh player starts on the first
# adventure level (QUILLORY_TEST_BOARD=adventure:board16.txt). The driver
# clears the board by clicking free pairs, presses Ok on the level-complete
# panel and watches the board's dump (QUILLORY_BOARD_STATE) while the story
# page of the second level runs (board state 14) and the stage's minigame
# opens after it. MODE "watch": nobody clicks; the page must type its whole
# text and keep it whole 200 ticks or more before the minigame runs. MODE
# "click": one click on the page while it types; the text must show whole at
# once and stay two seconds or more after the click. The time is counted in
# updates (10 ms each) from the game's log of its board states
# (QUILLORY_STATE_LOG).
#
# Writes WORK/result.txt ("ok ..." or the fault), WORK/steps.txt (every
# change of the page with its time), WORK/story.png (the page, its text
# whole) and WORK/game.txt (the game's output). Exit 77 without a display or
# xdotool.
set -u
. "$(dirname "$0")/x_driver.sh"
MODE=$3
FIXTURE=$WORK/fixture
mkdir -p "$FIXTURE/Layouts"
cp "$HERE/../boardscreen/Layouts/board16.txt" "$FIXTURE/Layouts/"
bash "$HERE/make_fixture_pak.sh" "$BUILD" "$FIXTURE" "$GAME" > "$WORK/pak.txt" 2>&1 || {
    echo "no fixture pak: $(cat "$WORK/pak.txt")" > "$WORK/result.txt"
    exit 0
}
windowed_registry
export QUILLORY_STATE_DUMP=$WORK/state.json QUILLORY_BOARD_STATE=$WORK/board.json
export QUILLORY_TEST_BOARD=adventure:board16.txt QUILLORY_STATE_LOG=$WORK/states.log
PYTHONPATH=$HERE python3 - "$WORK" "$BUILD" "$GAME" "$MODE" <<'PY'
import json, os, subprocess, sys, time
import game_driver as gd
from game_driver import Fault, dialog, read
work, build, game_dir, mode = sys.argv[1:5]
game = gd.Game(build, os.environ["QUILLORY_STATE_DUMP"], os.environ["QUILLORY_BOARD_STATE"], 180,
               answer_pause=True, control=gd.first_control)
steps = open(os.path.join(work, "steps.txt"), "w")

def board_log():
    """(update, board state) for every board state the game wrote, in order."""
    entries, update, lines = [], None, []
    for line in open(os.environ["QUILLORY_STATE_LOG"]).read().split("\n"):
        if line.startswith("@ "):
            if update is not None:
                entries.append((update, json.loads("\n".join(lines))))
            _, number, variable = line.split(" ")
            update, lines = (int(number), []) if variable == "QUILLORY_BOARD_STATE" else (None, [])
        elif update is not None:
            lines.append(line)
    if update is not None:
        entries.append((update, json.loads("\n".join(lines))))
    return entries

def result(text):
    open(os.path.join(work, "result.txt"), "w").write(text + "\n")

try:
    game.start([os.path.join(build, "quillory"), "-changedir=" + game_dir], os.path.join(work, "game.txt"),
               lambda d: d["screen"] == "board", "the board")
    b = game.wait(lambda b: b["state"] == 3, "play to begin", 120, game.board)
    if 333 in b["dialogs"]:
        game.press("dialog 333", "Close", lambda d: dialog(d, 333) is None, "the help closed", 4)
        b = game.wait(lambda b: 333 not in b["dialogs"] and b["pause"] == 0, "play after the help", 30, game.board)
    while b["tiles"] > 0:
        b = game.take_pair(b)
    game.wait(gd.level_complete_shown, "the level-complete panel with every value revealed", 120)
    # One click on Ok: a second one would restart the panel's fade.
    game.click("dialog 15", "Ok")
    ok = time.time()
    game.wait(lambda b: b["state"] in (13, 14), "the story page of the next level", 30, game.board)
    whole = None    # (seconds, tick) of the first dump with the text whole
    clicked = None  # seconds the click on the page was sent at
    last, key = None, None
    while True:
        b = read(game.board)
        if b is None:
            time.sleep(0.02)
            continue
        s = b["story"]
        now = time.time()
        if (b["state"], s["shown"]) != key:
            key = (b["state"], s["shown"])
            steps.write("%6.3f state %d item %d letters %d of %d\n" %
                        (now - ok, b["state"], s["item"], s["shown"], s["letters"]))
        if b["state"] == 14:
            if s["shown"] == s["letters"] and whole is None:
                whole = now
                game.capture(os.path.join(work, "story.png"))
            if mode == "click" and clicked is None and 5 <= s["shown"] < s["letters"]:
                game.click_at(512, 330)
                clicked = time.time()
                steps.write("%6.3f clicked at %d of %d letters\n" % (clicked - ok, s["shown"], s["letters"]))
            last = b
        elif b["state"] != 13:
            break
        if now - ok > 120:
            raise Fault("the page still runs after 120 s")
        time.sleep(0.02)
    end = time.time()
    steps.write("%6.3f state %d: the page has ended\n" % (end - ok, b["state"]))
    if last is None:
        raise Fault("no story page before the minigame (state %d)" % b["state"])
    s = last["story"]
    if whole is None:
        raise Fault("the page ended at %d of %d letters" % (s["shown"], s["letters"]))
    if mode == "click":
        if clicked is None:
            raise Fault("the text was whole before the click could come")
        if whole < clicked:
            raise Fault("the text was whole before the click")
    # Counted in updates from the game's own log of its board states: from
    # the update before the first one that shows the text whole (it turns
    # whole after that one, in an update or with the click) to the first
    # update after the page.
    # Left alone the text types out letter by letter to the last one (no
    # click, not even the one on Ok, reached the page); a click shows it
    # whole at once.
    seen, gone, typed = None, None, 0
    for update, state in board_log():
        if seen is None and state["state"] == 14:
            if state["story"]["shown"] == state["story"]["letters"]:
                seen = update - 1
                if mode == "watch" and typed != state["story"]["letters"] - 1:
                    raise Fault("the text went from %d letters to whole" % typed)
                if mode == "click" and typed == state["story"]["letters"] - 1:
                    raise Fault("the click did not show the text whole")
            typed = state["story"]["shown"]
        if seen is not None and state["state"] != 14:
            gone = update
            break
    if seen is None or gone is None:
        raise Fault("the board's log lacks the page")
    held = gone - seen
    if held < 200:
        raise Fault("the whole text held %d updates (%.2f s)" % (held, end - whole))
    text = "whole %d updates, %.1f s%s" % (held, end - whole,
                                           ", %.1f s after the click" % (end - clicked) if clicked else "")
    b = game.wait(lambda b: b["minigame"]["running"], "the minigame after the page", 60, game.board)
    result("ok %s, then minigame %d" % (text, b["minigame"]["type"]))
except Fault as e:
    result(str(e))
except Exception as e:
    result("driver fault: %r" % e)
    raise
finally:
    steps.close()
    game.stop()
PY
exit 0
