"""Walks the game through its screens and panels with real input and writes
one numbered picture per screen: screens.py BUILD OUTDIR WORK.

Run by scripts/screens.sh, under its own X display, on the built content
(BUILD/main.pak and the sound folders beside BUILD/quillory). Every step
waits on the state dumps (QUILLORY_STATE_DUMP, QUILLORY_BOARD_STATE), never
on a fixed time, and every click goes to a control's place as the dump gives
it, through the window's presentation rectangle. A step that fails is
written to OUTDIR/screens.txt and the walk goes on with the next part, so
one fault costs the pictures of its own part only.
"""
import os
import subprocess
import sys
import time

# The game's driver, shared with the X drivers of the tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "tools"))
import game_driver as gd  # noqa: E402
from game_driver import Fault, dialog, level_complete_shown, record  # noqa: E402

BUILD, OUT, WORK = sys.argv[1:4]
DUMP = os.path.join(WORK, "state.json")
BOARD = os.path.join(WORK, "board.json")
LOG = os.path.join(OUT, "screens.txt")
shots = []
game = gd.Game(BUILD, DUMP, BOARD, 300, key_delay=80, after_click=0.15)
control = gd.visible_control
read, alive, wait, window, focus, key = game.read, game.alive, game.wait, game.window, game.focus, game.key
move_to, click_at, click, stop = game.move_to, game.click_at, game.click, game.stop


def log(text):
    with open(LOG, "a") as f:
        f.write(text + "\n")


def settle(path=DUMP, quiet=0.6, seconds=20):
    """Waits until the dump has not changed for `quiet` seconds (fades and flights done)."""
    end = time.time() + seconds
    last, since = None, time.time()
    while time.time() < end:
        try:
            now = open(path).read()
        except OSError:
            now = None
        if now != last:
            last, since = now, time.time()
        elif time.time() - since >= quiet:
            return
        time.sleep(0.05)


def type_text(text):
    focus()
    subprocess.run(["xdotool", "type", "--delay", "60", text], capture_output=True)


def press(owner, name, pred, what, seconds=5, tries=5):
    return game.press(owner, name, pred, what, seconds, tries)


def shot(name, quiet=True):
    """The window's 1024 x 768 as OUT/NN-name.png."""
    if quiet:
        # Panels fly in and screens fade without changing the dump.
        time.sleep(1.5)
        settle()
    # The pointer goes to the lower right corner, off every control.
    if window() is None:
        raise Fault("no window for " + name)
    path = os.path.join(OUT, "%02d-%s.png" % (len(shots) + 1, name))
    game.capture(path, check=True)
    shots.append(path)
    log("%s" % os.path.basename(path))
    return path


def start(args=(), env=None, ready=None):
    e = dict(os.environ)
    e.update(env or {})
    game.start([os.path.join(BUILD, "quillory")] + list(args), os.path.join(WORK, "game%d.txt" % (len(shots))),
               ready or (lambda d: d["screen"] in ("menu", "board") or dialog(d, 101) is not None), "the game",
               env=e, cwd=BUILD)


def part(fn):
    """Runs one part of the walk; a fault is logged and the game stopped."""
    try:
        fn()
    except Fault as e:
        log("FAULT in %s: %s" % (fn.__name__, e))
        if alive():
            try:
                shot("fault-" + fn.__name__, quiet=False)
            except Exception:
                pass
    except Exception as e:
        log("DRIVER FAULT in %s: %r" % (fn.__name__, e))
    finally:
        stop()


def close_help():
    """Pages through the help book to its Close button."""
    for i in range(30):
        d = read()
        if dialog(d, 333) is None:
            return
        try:
            if control(d, "dialog 333", "Close")["visible"]:
                click("dialog 333", "Close")
                wait(lambda d: dialog(d, 333) is None, "the help closed", 5)
                return
            if control(d, "dialog 333", "Next")["visible"]:
                click("dialog 333", "Next")
        except (KeyError, Fault):
            pass
        time.sleep(0.8)
    raise Fault("the help book does not close")


def fly_in(id):
    return lambda d: dialog(d, id) is not None and dialog(d, id)["fly"] == 1


def closed(id):
    return lambda d: dialog(d, id) is None


def menu_ready(d):
    return d["screen"] == "menu" and not d["dialogs"]


# ---- the board


def board_play(b):
    return b["state"] == 3


def close_board_dialogs():
    """Closes the help page and the tips the board opens at a level start."""
    for i in range(20):
        b = read(BOARD)
        d = read()
        if b is None or d is None:
            time.sleep(0.2)
            continue
        open_tip = [c for c in d["controls"] if c.get("name") == "Ok" and c["visible"] and
                    c["owner"].startswith("dialog") and c["owner"] != "dialog 15"]
        if 333 in b["dialogs"]:
            close_help()
        elif open_tip:
            click(open_tip[0]["owner"], "Ok")
            time.sleep(0.5)
        elif b["state"] == 3 and b["pause"] == 0:
            return b
        else:
            time.sleep(0.3)
    return read(BOARD)


def clear_board(limit=None):
    """Takes free pairs by clicks until the board is cleared (or `limit` pairs are taken)."""
    b = close_board_dialogs()
    taken = 0
    while b["tiles"] > 0 and (limit is None or taken < limit):
        b = game.take_pair(b, close_board_dialogs, or_end=True)
        taken += 1
        if b["state"] != 3:
            b = close_board_dialogs()
    return b


# ---- the parts of the walk


def first_start():
    """Title, the first start's name dialog, the menu and its panels."""
    start(ready=lambda d: d["screen"] in ("title", "logos", "menu") or d["dialogs"])
    try:
        wait(lambda d: d["screen"] == "title", "the title", 20)
        time.sleep(1.5)
        shot("title", quiet=False)
    except Fault:
        pass
    wait(fly_in(101), "the name dialog", 300)
    shot("name-dialog")
    type_text("Ada")
    wait(lambda d: control(d, "dialog 101", "Edit")["label"] == "Ada", "the name typed", 30)
    time.sleep(1.5)
    shot("name-typed")
    key("Return")
    wait(lambda d: menu_ready(d) and d["current"] == 0, "the menu with Ada")
    move_to(1015, 20)
    shot("menu")
    press("menu", "Options", fly_in(0x7fff) if False else (lambda d: len(d["dialogs"]) == 1 and d["dialogs"][0]["fly"] == 1),
          "the options")
    shot("options")
    d = read()
    owner = "dialog %d" % d["dialogs"][0]["id"]
    press(owner, "Accept", lambda d: not d["dialogs"], "the options closed")
    wait(lambda d: not d["dialogs"], "the options gone")
    press("menu", "Help", lambda d: dialog(d, 333) is not None, "the help")
    settle(quiet=1.0)
    shot("help")
    owner = "dialog 333"
    try:
        click(owner, "Next", 5)
        time.sleep(1.0)
        shot("help-next")
    except (Fault, KeyError):
        pass
    close_help()
    press("menu", "Scores", lambda d: d["screen"] in ("highscores", "transition"), "the high scores")
    wait(lambda d: d["screen"] == "highscores", "the high-score screen")
    shot("highscores")
    press("highscores", "Back", lambda d: d["screen"] in ("menu", "transition"), "back to the menu")
    wait(menu_ready, "the menu")
    press("menu", "ChangeUser", lambda d: len(d["dialogs"]) == 1 and d["dialogs"][0]["fly"] == 1, "change player")
    shot("change-player")
    d = read()
    owner = "dialog %d" % d["dialogs"][0]["id"]
    press(owner, "Cancel", lambda d: not d["dialogs"], "change player closed")
    press("menu", "Game_Simple", lambda d: d["screen"] in ("simple", "transition"), "free play")
    wait(lambda d: d["screen"] == "simple" and record(d, "simple") is not None, "the selection screen")
    shot("freeplay-select")
    press("simple", "Back", lambda d: d["screen"] in ("menu", "transition"), "back to the menu")
    wait(menu_ready, "the menu")
    key("Escape")
    wait(lambda d: len(d["dialogs"]) == 1 and d["dialogs"][0]["fly"] == 1, "the quit question")
    shot("quit-question")


def adventure():
    """Comic, map, the first level with its panels, the level-complete panel, story and minigame, the next level."""
    start()
    if dialog(wait(lambda d: menu_ready(d) or dialog(d, 101) is not None, "the menu"), 101) is not None:
        wait(fly_in(101), "the name dialog")
        type_text("Ada")
        key("Return")
    wait(lambda d: menu_ready(d) and d["current"] == 0, "the menu")
    press("menu", "Game_Adventure", lambda d: d["screen"] in ("comic", "transition") or d["dialogs"], "the comic")
    d = wait(lambda d: d["screen"] == "comic" or d["dialogs"], "the comic")
    if d["dialogs"]:
        owner = "dialog %d" % d["dialogs"][0]["id"]
        shot("continue-panel")
        press(owner, "NewGame", lambda d: d["screen"] in ("comic", "transition"), "the comic")
    wait(lambda d: d["screen"] == "comic" and control(d, "comic", "Skip")["visible"], "the comic's Skip")
    time.sleep(3)
    shot("comic", quiet=False)
    skipped = time.time()
    press("comic", "Skip", lambda d: record(d, "comic") is None or record(d, "comic")["state"] == 4, "the black-out")
    wait(lambda d: d["screen"] == "transition", "the black-out's end")
    covered = time.time()
    wait(lambda d: d["screen"] == "map" and record(d, "map") is not None, "the map")
    # The comic blacks out, then the switch darkens and uncovers: on a quiet
    # machine 1.28 s + 1.7 s.
    log("comic Skip to the map uncovered: %.1f s (black-out %.1f s)" % (time.time() - skipped, covered - skipped))
    settle(quiet=1.0)
    shot("map")
    press("map", "PlayLevel", lambda d: d["screen"] in ("board", "transition"), "the board")
    wait(lambda d: d["screen"] == "board", "the board")
    time.sleep(0.8)
    shot("level-start", quiet=False)
    b = wait(lambda b: 333 in b["dialogs"] or (b["state"] == 3 and b["pause"] == 0), "the help or play", 300, BOARD)
    if 333 in b["dialogs"]:
        shot("level-help")
        close_help()
    b = wait(board_play, "play", 60, BOARD)
    settle(BOARD, 1.0)
    shot("board")
    b = clear_board(limit=6)
    click("board", "Hint")
    time.sleep(0.6)
    shot("hint", quiet=False)
    click("board", "Menu")
    wait(lambda d: len(d["dialogs"]) >= 1, "the in-game menu")
    shot("game-menu")
    d = read()
    owner = "dialog %d" % d["dialogs"][-1]["id"]
    press(owner, "Continue", lambda d: not d["dialogs"], "the in-game menu closed")
    clear_board()
    d = wait(level_complete_shown, "the level-complete panel", 300)
    shot("level-complete")
    press("dialog 15", "Ok", lambda d: dialog(d, 15) is None, "the panel closed", 30)
    # The story pages, then the minigame of the level.
    wait(lambda d: control(d, "board", "SkipDialog")["visible"], "the story")
    time.sleep(2.5)
    shot("story", quiet=False)
    click("board", "SkipDialog")
    try:
        wait(lambda b: b["minigame"]["running"], "the minigame", 300, BOARD)
        settle(quiet=1.0)
        shot("minigame-after-level")
        click("board", "SkipGame")
    except Fault as e:
        log("no minigame after the first level: %s" % e)
    # Within a stage the board goes on to the next level (the map comes between stages).
    wait(lambda b: not b["minigame"]["running"] and (333 in b["dialogs"] or b["state"] == 3), "the next level", 300, BOARD)
    shot("next-level")


def minigames():
    """Every kind of minigame in the minigame host, after its fade-in, with its rules tip open."""
    names = {0: "jigsaw", 1: "jigsaw-turning", 2: "fifteen", 4: "tree", 5: "jigsaw-anyswap", 9: "amulet",
             10: "room-2", 11: "room-1", 12: "memory"}
    for t, name in names.items():
        for f in (DUMP,):
            if os.path.exists(f):
                os.remove(f)
        out = open(os.path.join(WORK, "host%d.txt" % t), "w")
        game.proc = subprocess.Popen([os.path.join(BUILD, "tools", "minigamehost"), str(t), "-changedir=" + BUILD],
                                     stdout=out, stderr=subprocess.STDOUT, cwd=BUILD)
        try:
            wait(lambda d: any(c.get("owner") == "minigame" for c in d["controls"]), "minigame %d" % t, 300)
            subprocess.run(["xdotool", "windowmove", "--sync", window(), "0", "0"], capture_output=True)
            settle(quiet=1.5, seconds=30)
            shot("minigame-" + name)
            key("c")
            settle(quiet=1.0)
            shot("minigame-" + name + "-play")
        except Fault as e:
            log("FAULT in minigame %d: %s" % (t, e))
        finally:
            stop()


def windowed_registry():
    """The registry holds the game's ScreenMode 0 only, so the game starts in a window."""
    import struct
    folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "kavo")
    os.makedirs(folder, exist_ok=True)
    key, name = b"SOFTWARE\\Tessaroy", b"ScreenMode"
    body = struct.pack("<4sII", b"KREG", 1, 1) + struct.pack("<H", len(key)) + key + struct.pack("<I", 1)
    body += struct.pack("<H", len(name)) + name + struct.pack("<III", 4, 4, 0)
    open(os.path.join(folder, "registry.dat"), "wb").write(body)


def main():
    open(LOG, "w").close()
    windowed_registry()
    # Parts may be named after the three arguments (for a second look at one).
    names = sys.argv[4:] or ["first_start", "adventure", "minigames"]
    for fn in (first_start, adventure, minigames):
        if fn.__name__ in names:
            part(fn)
    log("%d pictures" % len(shots))


main()
