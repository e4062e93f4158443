#!/usr/bin/env bash
# The adventure from the main menu to the second stage, and a free-play level,
# with real input: run_adventure.sh BUILD_DIR WORK_DIR.
# The game runs windowed on a main.pak of the built content with the fixture
# of tests/data/adventure laid over it (two stages of one level each and one
# free-play level, all on a four-tile layout), driven by its state dump
# (QUILLORY_STATE_DUMP) and the board's (QUILLORY_BOARD_STATE):
#   1. the name typed into the first start's dialog, Adventure, the comic
#      skipped, the map with the girl at the start of "road1" (WORK/map.png,
#      WORK/map.json), Play, the board cleared by clicking free pairs, the
#      level-complete panel with its five values revealed (WORK/complete.png,
#      WORK/complete.json), Ok, the map with the girl on "road2"
#      (WORK/map2.json); the player file as playerfile shows it
#      (WORK/player.txt);
#   2. a restart: Adventure opens the continue panel (WORK/continue.json);
#   3. a restart: free play, the first level chosen and cleared, back on the
#      selection screen with the level chosen again (WORK/simple.json,
#      WORK/player2.txt).
# Writes WORK/result.txt ("ok ..." or the fault) and WORK/game*.txt (the
# game's output). Exit 77 without a display or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy
GAME=$WORK/game
bash "$HERE/make_fixture_pak.sh" "$BUILD" "$HERE/../adventure" "$GAME" > "$WORK/pak.txt" 2>&1 || {
    echo "no fixture pak: $(cat "$WORK/pak.txt")" > "$WORK/result.txt"
    exit 0
}
windowed_registry
export QUILLORY_STATE_DUMP=$WORK/state.json QUILLORY_BOARD_STATE=$WORK/board.json
PYTHONPATH=$HERE python3 - "$WORK" "$BUILD" "$GAME" "$XDG_DATA_HOME" <<'PY'
import json, os, shutil, subprocess, sys, time
import game_driver as gd
from game_driver import Fault, dialog, record, read
work, build, game_dir, data_home = sys.argv[1:5]
dump_file, board_file = os.environ["QUILLORY_STATE_DUMP"], os.environ["QUILLORY_BOARD_STATE"]
result = os.path.join(work, "result.txt")
# Waits answer a pause panel (the game lost the focus).
game = gd.Game(build, dump_file, board_file, 180, answer_pause=True, control=gd.first_control)
control = gd.first_control
wait, focus, key, stop = game.wait, game.focus, game.key, game.stop

def press(owner, name, pred, what, seconds=4):
    return game.press(owner, name, pred, what, seconds)

def shot(name):
    subprocess.run(["xdotool", "windowmove", "--sync", game.window(), "0", "0"], capture_output=True)
    game.capture(os.path.join(work, name))

def start(n):
    return game.start([os.path.join(build, "quillory"), "-changedir=" + game_dir], os.path.join(work, "game%d.txt" % n),
                      lambda d: d["screen"] in ("menu",) or dialog(d, 101) is not None, "the main menu")

def player_file(name):
    found = [os.path.join(r, f) for r, _, fs in os.walk(data_home) for f in fs if f == "Ada.dat"]
    if not found:
        raise Fault("no player file")
    out = subprocess.run([os.path.join(build, "tools", "playerfile"), "show", found[0]], capture_output=True, text=True)
    open(os.path.join(work, name), "w").write(out.stdout + out.stderr)
    return dict(l.split(" ", 1) for l in out.stdout.splitlines() if " " in l)

def clear_board():
    """Clicks both tiles of a free pair until the board is cleared; returns its last state."""
    b = wait(lambda b: b["state"] == 3, "play to begin", 120, board_file)
    # The first level opens the help book: Close.
    if 333 in b["dialogs"]:
        press("dialog 333", "Close", lambda d: dialog(d, 333) is None, "the help closed")
        b = wait(lambda b: 333 not in b["dialogs"] and b["pause"] == 0, "play after the help", 30, board_file)
    while b["tiles"] > 0:
        b = game.take_pair(b)
    return b

def number(text):
    return int(text.replace(",", ""))

def complete_panel(png, name):
    """Waits for the level-complete panel with all five values revealed; saves its picture and dump."""
    d = wait(gd.level_complete_shown, "the level-complete panel with every value revealed", 120)
    shot(png)
    d = read(dump_file)
    shutil.copyfile(dump_file, os.path.join(work, name))
    return {v["name"]: v["label"] for v in record(d, "levelcomplete")["values"]}

def adventure():
    d = start(1)
    # The first start asks for a name by itself.
    d = wait(lambda d: dialog(d, 101) is not None and dialog(d, 101)["fly"] == 1, "the name dialog")
    focus()
    subprocess.run(["xdotool", "type", "--delay", "50", "Ada"])
    key("Return")
    wait(lambda d: d["screen"] == "menu" and d["current"] == 0 and not d["dialogs"], "the menu with Ada")
    press("menu", "Game_Adventure", lambda d: d["screen"] in ("comic", "transition"), "the comic")
    wait(lambda d: d["screen"] == "comic" and control(d, "comic", "Skip")["visible"], "the comic's Skip")
    press("comic", "Skip", lambda d: record(d, "comic") is None or record(d, "comic")["state"] == 4, "the black-out")
    m = wait(lambda d: d["screen"] == "map" and record(d, "map") is not None, "the map")
    r = record(m, "map")
    if (r["stage"], r["level"], r["girl"]["road"], r["girl"]["t"], r["girl"]["shown"]) != (0, 0, "road1", 0, True):
        raise Fault("the first map: %s" % json.dumps(r))
    # The view settles on the girl before the picture.
    last = None
    for i in range(100):
        time.sleep(0.1)
        s = record(read(dump_file), "map")
        if s is not None and last is not None and s["scroll"] == last["scroll"]:
            break
        last = s
    shot("map.png")
    shutil.copyfile(dump_file, os.path.join(work, "map.json"))
    press("map", "PlayLevel", lambda d: d["screen"] in ("board", "transition"), "the board")
    b = clear_board()
    values = complete_panel("complete.png", "complete.json")
    # A second click on Ok would restart its fade: the first gets long to close it.
    press("dialog 15", "Ok", lambda d: dialog(d, 15) is None, "the panel closed", 30)
    m = wait(lambda d: d["screen"] == "map" and record(d, "map") is not None and record(d, "map")["stage"] == 1,
             "the map of the second stage", 120)
    shutil.copyfile(dump_file, os.path.join(work, "map2.json"))
    r = record(m, "map")
    if (r["stage"], r["level"], r["girl"]["road"], r["girl"]["t"]) != (1, 0, "road2", 0):
        raise Fault("the second map: %s" % json.dumps(r))
    stop()
    p = player_file("player.txt")
    score, bonus = number(values["score"]), number(values["time"])
    if bonus <= 0:
        raise Fault("no time bonus: %s" % values)
    if number(values["gamescore"]) != score + bonus or number(values["total"]) != score + bonus:
        raise Fault("panel values %s" % values)
    want = {"mode1.stage": "1", "mode1.level": "0", "mode1.score": str(score + bonus)}
    got = {k: p.get(k) for k in want}
    if got != want:
        raise Fault("player file %s, wanted %s" % (got, want))
    return score + bonus

def restart():
    start(2)
    wait(lambda d: d["screen"] == "menu" and d["current"] == 0, "the menu")
    d = press("menu", "Game_Adventure", lambda d: dialog(d, 303) is not None and dialog(d, 303)["fly"] == 1,
              "the continue panel")
    shutil.copyfile(dump_file, os.path.join(work, "continue.json"))
    label = control(d, "dialog 303", "StageLbl")["label"]
    stop()
    if label != "2-1":
        raise Fault("the continue panel shows %r" % label)

def simple():
    start(3)
    wait(lambda d: d["screen"] == "menu" and d["current"] == 0, "the menu")
    press("menu", "Game_Simple", lambda d: d["screen"] in ("simple", "transition"), "the selection screen")
    d = wait(lambda d: d["screen"] == "simple" and record(d, "simple") is not None, "the selection screen")
    r = record(d, "simple")
    if r["slots"][0] != {"shown": True, "enabled": True} or any(s["shown"] for s in r["slots"][1:]):
        raise Fault("the slots: %s" % json.dumps(r))
    press("simple", "CB1", lambda d: record(d, "simple")["chosen"] == 0, "the first level chosen")
    press("simple", "Play", lambda d: d["screen"] in ("board", "transition"), "the board")
    clear_board()
    values = complete_panel("complete2.png", "complete2.json")
    press("dialog 15", "Ok", lambda d: dialog(d, 15) is None, "the panel closed", 30)
    d = wait(lambda d: d["screen"] == "simple" and record(d, "simple") is not None, "the selection screen again", 120)
    if record(d, "simple")["chosen"] != 0:
        press("simple", "CB1", lambda d: record(d, "simple")["chosen"] == 0, "the first level chosen again")
    d = read(dump_file)
    shutil.copyfile(dump_file, os.path.join(work, "simple.json"))
    shot("simple.png")
    labels = record(d, "simple")["labels"]
    stop()
    p = player_file("player2.txt")
    best = p.get("mode0.level_results.0", "")
    return values, labels, best

try:
    total = adventure()
    restart()
    values, labels, best = simple()
    open(result, "w").write("ok score %d\nsimple %s\nlabels %s\nbest %s\n" %
                            (total, json.dumps(values), json.dumps(labels), best))
except Fault as e:
    open(result, "w").write(str(e) + "\n")
except Exception as e:
    open(result, "w").write("driver fault: %r\n" % e)
    raise
finally:
    stop()
PY
exit 0
