"""Drives a minigame with real X input from the game's state dump.

Used by run_minigame.sh (the minigame host) and run_quillory_minigame.sh
(the game itself, the minigame hosted by the board screen). Every step
waits on the dump, never on a fixed time: a click counts once the dump
shows what it did; a click that shows nothing (lost while the program was
busy, or taken by a tip window) is sent again after the open tip is closed.
Two clicks in a row never land within 32 pixels of each other, so a slow
program never reads them as a double click.

Solving steps of a type: a function solve(session) in SOLVERS (see the
end of this file). It may use session.game() (the minigame's part of the
dump), session.wait(), session.click_cell(), session.click(), session.skip(),
session.shot(). A type without one is skipped once it shows.
"""
import json
import os
import subprocess
import time

from game_driver import read


class Fault(Exception):
    pass


class Session:
    """host: the minigame host (keys S skip, C closes the tip); otherwise
    the game, where the board's SkipGame button skips and the tip's Ok
    button closes it."""

    def __init__(self, work, build, pid, dump, host, board_dump=None):
        self.work, self.build, self.pid = work, build, pid
        self.dump, self.board_dump, self.host = dump, board_dump, host
        self.win = None
        self.clicks = 0
        self.started = time.time()
        self.last_point = None

    def result(self, text):
        """WORK/result.txt: "ok ..." or the fault."""
        with open(os.path.join(self.work, "result.txt"), "w") as f:
            f.write(text + "\n")

    # ---- reading the dumps

    def state(self):
        return read(self.dump)

    def board(self):
        return read(self.board_dump) if self.board_dump else None

    def game(self, d=None):
        d = d if d is not None else self.state()
        if d is None:
            return None
        g = [x for x in d["controls"] if x.get("owner") == "minigame"]
        return g[0] if g else None

    def control(self, d, owner, name):
        for c in d["controls"]:
            if c.get("owner") == owner and c.get("name") == name:
                return c
        return None

    def alive(self):
        try:
            os.kill(self.pid, 0)
            return True
        except OSError:
            return False

    def log(self, text):
        """A line of WORK/steps.txt: seconds since the start and the step."""
        with open(os.path.join(self.work, "steps.txt"), "a") as f:
            f.write("%7.1f %s\n" % (time.time() - self.started, text))

    def wait(self, pred, what, seconds=300, source="game"):
        """Waits until pred holds for the minigame's part (source "game"),
        the whole dump ("dump") or the board's dump ("board"); returns that
        value, or raises Fault after the time (None when fail is not wanted:
        see poll)."""
        v = self.poll(pred, seconds, source)
        if v is None:
            raise Fault("timeout: " + what)
        self.log(what)
        return v

    def poll(self, pred, seconds, source="game"):
        end = time.time() + seconds
        while time.time() < end:
            d = self.state()
            v = {"game": lambda: self.game(d), "dump": lambda: d, "board": self.board}[source]()
            try:
                if v is not None and pred(v):
                    return v
            except (KeyError, IndexError, TypeError):
                pass
            self._unpause()
            if not self.alive():
                raise Fault("the program ended")
            time.sleep(0.05)
        return None

    def _unpause(self):
        # The game pauses when it loses the focus: Space goes on.
        b = self.board()
        if b is not None and 103 in b.get("dialogs", []):
            self.focus()
            subprocess.run(["xdotool", "key", "space"])
            time.sleep(0.3)

    # ---- the window and input

    def window(self):
        if self.win is None:
            for _ in range(100):
                out = subprocess.run(["xdotool", "search", "--name", r" - 1\.0$"],
                                     capture_output=True, text=True).stdout.split()
                if out:
                    self.win = out[-1]
                    break
                time.sleep(0.1)
            if self.win is None:
                raise Fault("no window")
        return self.win

    def focus(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window()], capture_output=True)

    def click(self, x, y, button=1):
        """A click at a game point (the window has the game's size)."""
        if self.last_point is not None and abs(x - self.last_point[0]) <= 32 and abs(y - self.last_point[1]) <= 32:
            x += 40 if x - self.last_point[0] <= 0 else -40
        self.last_point = (x, y)
        self.clicks += 1
        subprocess.run(["xdotool", "mousemove", "--window", self.window(), str(x), str(y), "click", str(button)])

    def move(self, x, y):
        """The pointer to a game point, no button held."""
        subprocess.run(["xdotool", "mousemove", "--window", self.window(), str(x), str(y)])

    def drag(self, x0, y0, x1, y1, steps=4):
        """A left press at (x0, y0), the pointer in steps to (x1, y1), the release."""
        self.move(x0, y0)
        subprocess.run(["xdotool", "mousedown", "1"])
        for k in range(1, steps + 1):
            time.sleep(0.05)
            self.move(x0 + (x1 - x0) * k // steps, y0 + (y1 - y0) * k // steps)
        time.sleep(0.05)
        subprocess.run(["xdotool", "mouseup", "1"])
        self.last_point = (x1, y1)
        self.clicks += 1

    def settled_shot(self, name):
        """A screenshot of a state the game holds for a while: a loaded
        machine draws the window up to a second behind the dump."""
        time.sleep(1.5)
        self.shot(name)

    def cell_point(self, i, g=None):
        g = g or self.game()
        c = g["cols"]
        return (g["origin"][0] + (i % c) * g["cell"][0] + g["cell"][0] // 2,
                g["origin"][1] + (i // c) * g["cell"][1] + g["cell"][1] // 2)

    def click_cell(self, i, button=1):
        x, y = self.cell_point(i)
        self.click(x, y, button)

    def key(self, name):
        subprocess.run(["xdotool", "key", "--window", self.window(), name])

    def tip_open(self):
        d = self.state()
        return d is not None and any(x["id"] == 1024 for x in d["dialogs"])

    def close_tip(self):
        """Closes the open tip window, if any."""
        if not self.tip_open():
            return
        if self.host:
            self.key("c")
        else:
            ok = self.poll(lambda d: self.control(d, "dialog 1024", "Ok"), 5, "dump")
            if ok is not None:
                r = self.control(ok, "dialog 1024", "Ok")["rect"]
                self.click(r[0] + r[2] // 2, r[1] + r[3] // 2)
        self.poll(lambda d: not any(x["id"] == 1024 for x in d["dialogs"]), 10, "dump")

    def act(self, action, pred, what, tries=4, seconds=20, source="game"):
        """Runs action (a click) until pred holds for the minigame's part
        (or the source poll names): a try that shows nothing closes the tip
        and goes again."""
        for _ in range(tries):
            self.close_tip()
            action()
            v = self.poll(pred, seconds, source)
            if v is not None:
                return v
        raise Fault("no effect: " + what)

    def skip(self):
        if self.host:
            self.key("s")
            return
        d = self.wait(lambda d: (self.control(d, "board", "SkipGame") or {}).get("visible"), "the skip button", 30,
                      "dump")
        r = self.control(d, "board", "SkipGame")["rect"]
        self.click(r[0] + r[2] // 2, r[1] + r[3] // 2)

    def shot(self, name):
        """The window as WORK/NAME.png (a pixel per game point), the dump beside it."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window()],
                             capture_output=True, text=True).stdout
        geo = dict(line.split("=", 1) for line in out.split() if "=" in line)
        subprocess.run([os.path.join(self.build, "tools", "xshot"), geo.get("X", "0"), geo.get("Y", "0"), "1024",
                        "768", os.path.join(self.work, name + ".png")])
        d = self.state()
        with open(os.path.join(self.work, name + ".json"), "w") as f:
            json.dump(d, f)


def game_session(argv):
    """The session of a driver of the game itself, run as python3 - WORK
    BUILD PID TYPE: on WORK/state.json and the board's WORK/board.json; and
    TYPE."""
    work, build, pid = argv[1], argv[2], int(argv[3])
    s = Session(work, build, pid, os.path.join(work, "state.json"), False, os.path.join(work, "board.json"))
    return s, int(argv[4])


# ---- the level around a minigame in the game

def skip_story_pages(s, type_, shot_name=None):
    """Waits for the story pages before the level (board state 14), clicks
    the board's "SkipDialog" until they end, and returns the board's dump
    once it hosts minigame type_ (Fault for another type). shot_name: a
    screenshot of the story page."""
    s.wait(lambda b: b["state"] == 14, "the story pages", 300, "board")
    s.focus()
    # The screen switch ends before the story page shows.
    s.wait(lambda d: d["screen"] == "board", "the board screen", 60, "dump")
    if shot_name:
        s.shot(shot_name)
    for _ in range(3):
        d = s.wait(lambda d: (s.control(d, "board", "SkipDialog") or {}).get("visible"), "SkipDialog", 30, "dump")
        r = s.control(d, "board", "SkipDialog")["rect"]
        s.click(r[0] + r[2] // 2, r[1] + r[3] // 2)
        if s.poll(lambda b: b["state"] != 14, 8, "board") is not None:
            break
    b = s.wait(lambda b: b["state"] != 14, "the end of the story pages", 5, "board")
    if b["minigame"]["type"] != type_:
        raise Fault("the board hosts type %d, not %d" % (b["minigame"]["type"], type_))
    return b


def close_help_page(s):
    """A help page may open over the first level: its Close button."""
    d = s.state()
    close = s.control(d, "dialog 333", "Close") if d is not None else None
    if close is not None and close["visible"]:
        r = close["rect"]
        s.act(lambda: s.click(r[0] + r[2] // 2, r[1] + r[3] // 2), lambda b: b["pause"] == 0, "close the help page",
              source="board")


# ---- moves the solvers share

def homes(g):
    return [c[0] for c in g["cells"]]


def next_neighbour_swap(g):
    """The neighbour swap that brings the first misplaced piece towards its
    cell: along its row first, then up its column, never through a cell
    already in order; None when every piece is home."""
    c, h = g["cols"], homes(g)
    for i in range(len(h)):
        if h[i] != i:
            j = h.index(i)
            if j // c == i // c or j % c > i % c:
                n = j - 1
            elif j % c < i % c:
                n = j + 1
            else:
                n = j - c
            return j, n
    return None


def next_any_swap(g):
    h = homes(g)
    for i in range(len(h)):
        if h[i] != i:
            return i, h.index(i)
    return None


def rested(g):
    """No piece moves or turns and nothing is selected (or the board is solved)."""
    return g["state"] == 2 or (g["state"] == 0 and g["selected"] == [-1, -1] and not any(c[2] for c in g["cells"]))


def swap(s, a, b):
    """Selects cell a, then clicks cell b; returns once the pieces rest."""
    g = s.game()
    cols = g["cols"]
    if g["selected"] != [a % cols, a // cols]:
        s.act(lambda: s.click_cell(a), lambda g: g["selected"] == [a % cols, a // cols] or g["state"] != 0,
              "select cell %d" % a)
    before = homes(s.game())
    s.act(lambda: s.click_cell(b), lambda g: g["state"] != 0 or homes(g) != before, "swap cells %d, %d" % (a, b))
    s.wait(rested, "the swap to end", 120)


def swap_until_solved(s, next_move):
    for _ in range(400):
        g = s.wait(rested, "the board to rest", 120)
        m = next_move(g)
        if m is None or g["state"] == 2:
            return
        swap(s, *m)
    raise Fault("no end of swaps")


def turn_upright(s, button=1, shot_name=None):
    """Turns every piece upright, one quarter a click; each click waits for
    its turn to be whole."""
    g = s.game()
    for i in range(len(g["cells"])):
        for _ in range(12):
            g = s.game()
            q = g["cells"][i][1]
            if q == 0 or g["state"] == 2:
                break
            s.act(lambda: s.click_cell(i, button), lambda g: g["cells"][i][1] != q or g["state"] == 2,
                  "turn cell %d" % i)
            if shot_name:
                # The piece mid-turn: shots while the dump says it turns; the
                # last one the dump still says so after is kept.
                for _ in range(5):
                    s.shot(shot_name + ".next")
                    g = s.game()
                    if g is None or not g["cells"][i][2]:
                        break
                    for ext in (".png", ".json"):
                        os.replace(os.path.join(s.work, shot_name + ".next" + ext), os.path.join(s.work, shot_name + ext))
                shot_name = None
            s.wait(lambda g: not g["cells"][i][2] or g["state"] == 2, "the turn of cell %d" % i, 120)
        else:
            raise Fault("cell %d never came upright" % i)


def slide_once(s):
    g = s.game()
    e, c = g["empty"], g["cols"]
    n = e - 1 if e % c > 0 else e + 1
    s.act(lambda: s.click_cell(n), lambda g: g["empty"] != e, "slide tile %d" % n)
    s.wait(lambda g: g["state"] == 0, "the slide to end", 120)


# ---- what each type does; the end (report, phase 2) is checked by the caller

def solve_0(s):
    swap_until_solved(s, next_neighbour_swap)
    return "solved"


def solve_1(s):
    turn_upright(s, 1, "%d.turning" % s.type)
    return "solved"


def solve_2(s):
    slide_once(s)
    s.skip()
    return "skipped"


def solve_5(s):
    swap_until_solved(s, next_any_swap)
    turn_upright(s, 3)
    return "solved"


def solve_6(s):
    g = s.game()
    swap(s, 0, len(g["cells"]) - 1)
    s.skip()
    return "skipped"


def solve_9(s):
    """Every stone dragged from its middle to the middle of the first free
    socket it may take; the show of the complete amulet."""
    s.close_tip()
    for _ in range(40):
        g = s.game()
        loose = [i for i, st in enumerate(g["stones"]) if not st["placed"]]
        if not loose:
            break
        st = g["stones"][loose[0]]
        placed = len(g["stones"]) - len(loose)
        s.close_tip()
        s.drag(st["x"], st["y"], st["freeX"], st["freeY"])
        # A stone sent home (a motion lost on a busy machine) goes again.
        s.poll(lambda g: sum(x["placed"] for x in g["stones"]) > placed, 5)
    else:
        raise Fault("stones left loose")
    s.wait(lambda g: g["complete"] == 1, "the amulet to be complete", 60)
    # The amulet picture comes 200 ticks after completion and grows for 400.
    s.wait(lambda g: g["alpha"] < 200, "the pieces to fade under the amulet picture", 300)
    s.shot("9.show")
    return "solved"


def on_screen(f):
    return 24 <= f["x"] < 1000 and 24 <= f["y"] < 600


def chase_pollen(s):
    """Moves the pointer onto the nearest pollen on screen until the girl
    carries a load."""
    for _ in range(2000):
        g = s.game()
        if g["trail"]["count"] > 0:
            return
        if s.tip_open():
            s.close_tip()
        near = sorted((f for f in g["pollen"] if on_screen(f)),
                      key=lambda f: abs(f["x"] - g["girl"][0]) + abs(f["y"] - g["girl"][1]))
        if near:
            s.move(near[0]["x"], near[0]["y"])
        time.sleep(0.05)
    raise Fault("no pollen collected")


def solve_4(s):
    """The girl follows the pointer; she chases the nearest pollen until she
    carries one, delivers it into the jar of its colour (the jar's target
    rises by the load / 50), and the game is skipped."""
    s.move(512, 300)
    s.wait(lambda g: g["girl"] == [512, 300] and g["cursor"] == 11, "the girl at the pointer", 30)
    for _ in range(5):
        chase_pollen(s)
        # The girl rests in the open with her load, the trail hanging below her.
        s.move(512, 300)
        s.wait(lambda g: g["girl"] == [512, 300], "the girl in the open", 30)
        if not os.path.exists(os.path.join(s.work, "4.load.png")):
            s.settled_shot("4.load")
        s.close_tip()
        g = s.game()
        if g["trail"]["count"] > 0:  # an insect may have knocked the load off meanwhile
            break
    count, jar = g["trail"]["count"], "blueJar" if g["trail"]["colour"] == 0 else "yellowJar"
    before = g[jar]["target"]
    spot = g[jar]["spot"]
    s.move(spot[0] + spot[2] // 2, spot[1] + spot[3] // 2)
    g = s.wait(lambda g: g["trail"]["count"] == 0 and g[jar]["target"] > before, "the delivery", 30)
    if abs(g[jar]["target"] - before - count / 50) > 0.0001:
        raise Fault("a load of %g raised the jar from %g to %g" % (count, before, g[jar]["target"]))
    s.log("delivered %g into the %s: target %g" % (count, jar, g[jar]["target"]))
    s.settled_shot("4.delivered")
    s.close_tip()
    s.skip()
    s.wait(lambda g: g["reports"] == 1 and g["cursor"] == 0, "the end reported, the pointer back", 60)
    return "skipped"


def memory_pair(g):
    """Two tiles of one kind (kinds from 44 up all match)."""
    seen = {}
    for t in g["tiles"]:
        k = min(t["kind"], 44)
        if k in seen:
            return seen[k], t
        seen[k] = t
    return None


def solve_12(s):
    """Matching pairs clicked until the board is cleared; a screenshot when
    half the tiles are gone."""
    s.wait(lambda g: g["alpha"] == 255, "the tiles to show", 60)
    total, shot = len(s.game()["tiles"]), False
    for _ in range(60):
        g = s.game()
        pair = memory_pair(g)
        if pair is None:
            break
        a, b = pair
        left = len(g["tiles"])
        s.act(lambda: s.click(a["x"], a["y"]), lambda g: any(t["tile"] == a["tile"] and t["face"] for t in g["tiles"]),
              "turn tile %d" % a["tile"])
        s.act(lambda: s.click(b["x"], b["y"]), lambda g: len(g["tiles"]) < left or
              any(t["tile"] == b["tile"] and t["face"] for t in g["tiles"]), "turn tile %d" % b["tile"])
        s.wait(lambda g: len(g["tiles"]) == left - 2, "the pair %d, %d to go" % (a["tile"], b["tile"]), 30)
        if not shot and left - 2 <= total // 2 and left > 2:
            shot = True
            s.move(900, 700)
            s.settled_shot("12.half")
    if s.game()["tiles"]:
        raise Fault("tiles left")
    return "solved"




# ---- the hidden-object rooms (the game part is the room; "ispy" controls
# list the names shown and the objects still to find, each with a point on
# its own picture)

def ispy_items(s, d=None):
    d = d if d is not None else s.state()
    return [c for c in d["controls"] if c.get("owner") == "ispy" and c["name"] == "item"]


def ispy_listed(s, d=None):
    d = d if d is not None else s.state()
    return [c for c in d["controls"] if c.get("owner") == "ispy" and c["name"] == "listed"]


def visible_control(d, owner, name):
    return next((c for c in d["controls"] if c.get("owner") == owner and c.get("name") == name and c["visible"]), None)


def ispy_hint(s, cell=False):
    """Asks for a hint (with cell, the first available hint cell, which is
    then used up; otherwise the board's hint button, H in the host) and
    checks that the marker sits on the middle of an object still to find."""
    if cell:
        cells = [c for c in s.state()["controls"] if c.get("owner") == "ispy" and c["name"] == "hintcell"]
        first = next((i for i, c in enumerate(cells) if c["enabled"]), None)
        if first is None:
            raise Fault("no hint cell available")
        r = cells[first]["rect"]
        used = lambda d: not [c for c in d["controls"] if c.get("name") == "hintcell"][first]["enabled"]
        s.act(lambda: s.click(r[0] + r[2] // 2, r[1] + r[3] // 2), used, "a hint cell", source="dump")
        s.wait(lambda g: g["hint"] is not None, "the hint of the cell", 10)
    elif s.host:
        s.act(lambda: s.key("h"), lambda g: g["hint"] is not None, "a hint")
    else:
        d = s.wait(lambda d: visible_control(d, "board", "Hint"), "the hint button", 30, "dump")
        r = visible_control(d, "board", "Hint")["rect"]
        s.act(lambda: s.click(r[0] + r[2] // 2, r[1] + r[3] // 2), lambda g: g["hint"] is not None, "a hint")
    d = s.state()
    centres = [[c["rect"][0] + c["rect"][2] // 2, c["rect"][1] + c["rect"][3] // 2] for c in ispy_items(s, d)]
    if s.game(d)["hint"] not in centres:
        raise Fault("hint at %s, objects at %s" % (s.game(d)["hint"], centres))


def ispy_find(s, name, flying_shot=None):
    """Clicks the named object on its own picture until the room has found it."""
    def click():
        item = next(c for c in ispy_items(s) if c["label"] == name)
        s.click(*item["point"])
    g = s.game()
    before = g["remaining"]
    s.act(click, lambda g: g["remaining"] == before - 1, "find " + name)
    if any(c["label"] == name for c in ispy_items(s)):
        raise Fault(name + " still listed as to find")
    if flying_shot:
        s.wait(lambda g: any(f[0] == 1 for f in g["flights"]), "the flight of " + name, 60)
        s.shot(flying_shot)


def ispy_check_list(s):
    """The names shown are the objects to find."""
    d = s.state()
    wanted = sorted(c["label"] for c in ispy_items(s, d))
    shown = sorted(c["label"] for c in ispy_listed(s, d))
    if wanted != shown or len(wanted) != s.game(d)["remaining"]:
        raise Fault("shown %s, to find %s, remaining %d" % (shown, wanted, s.game(d)["remaining"]))
    return wanted


def ispy_clear(s, close, cell=False):
    """A hint (from a hint cell with cell), every object found, the
    room-cleared message (opened only once every flight has ended), closed
    by close ("Return" or "Ok")."""
    names = ispy_check_list(s)
    s.settled_shot("%d.room" % s.type)
    ispy_hint(s, cell)
    # The dump runs ahead of the frames shown: the marker lives 15 s, so the
    # picture may take a moment to show it.
    time.sleep(0.5)
    s.shot("%d.hint" % s.type)
    for n, name in enumerate(names):
        ispy_find(s, name, "%d.flying" % s.type if n == 0 else None)
        if n == 0 and s.game()["hint"] is not None:
            raise Fault("the hint stayed after a click")
    if any(c["state"] == 0 for c in ispy_listed(s)):
        raise Fault("a found name is not struck through")
    g = s.wait(lambda g: g["message"], "the room-cleared message", 120)
    if g["effects"] != 0:
        raise Fault("the message opened while %d flights ran" % g["effects"])
    d = s.wait(lambda d: any(x["id"] == 100 and x["fly"] == 1 for x in d["dialogs"]), "the message to settle", 60,
               "dump")
    s.close_tip()
    s.settled_shot("%d.message" % s.type)
    if s.game()["reports"] != 0:
        raise Fault("reported before the message closed")
    gone = lambda d: not any(x["id"] == 100 for x in d["dialogs"])
    if close == "Return":
        s.act(lambda: s.key("Return"), gone, "close the message with Enter", source="dump")
    else:
        def ok():
            r = s.control(s.state(), "dialog 100", "Ok")["rect"]
            s.click(r[0] + r[2] // 2, r[1] + r[3] // 2)
        s.act(ok, gone, "close the message with its Ok button", source="dump")
    return "solved"


def ispy_skip_in_flight(s):
    """One object found, then the skip while it still flies: the game reports
    at once, and no message opens once the flight has ended."""
    names = ispy_check_list(s)
    ispy_hint(s)  # the board's hint button
    ispy_find(s, names[0])
    s.skip()
    if s.host:
        s.wait(lambda g: g["reports"] == 1, "the skip's report", 60)
        # The host still ticks the stopped game: the flight ends.
        s.wait(lambda g: g["effects"] == 0, "the flight's end", 60)
    else:
        s.wait(lambda b: b["minigame"]["reports"] >= 1, "the skip's report", 60, "board")
    d = s.state()
    g = s.game(d)
    if any(x["id"] == 100 for x in d["dialogs"]) or (g is not None and g["message"]):
        raise Fault("the room-cleared message opened after the skip")
    return "skipped"


def solve_10(s):
    return ispy_clear(s, "Return", cell=True)


def solve_11(s):
    return ispy_skip_in_flight(s)


SOLVERS = {0: solve_0, 1: solve_1, 2: solve_2, 5: solve_5, 6: solve_6, 4: solve_4, 9: solve_9, 10: solve_10,
           11: solve_11, 12: solve_12}


def play(s, type_):
    """Runs the type's steps (skips a type without any); returns "solved"
    or "skipped", the end the game must report."""
    s.type = type_
    solver = SOLVERS.get(type_)
    if solver is None:
        s.skip()
        return "skipped"
    return solver(s)
