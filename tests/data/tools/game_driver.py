"""Drives the game (quillory) with real X input from its state dumps.

Used by run_adventure.sh and scripts/screens.py. A Game holds the game's
process and where its dumps are (QUILLORY_STATE_DUMP, QUILLORY_BOARD_STATE);
every step waits on a dump, never on a fixed time, and every click goes to
a logical point of the game's 1024 x 768 screen through the window's
presentation rectangle as the dump gives it.
"""
import json
import os
import signal
import subprocess
import time


class Fault(Exception):
    pass


def read(path):
    """The dump at path, None while there is none (or it is half written)."""
    try:
        with open(path) as f:
            return json.load(f)
    except Exception:
        return None


def visible_control(d, owner, name):
    """The control of that name; a shown one before a hidden one of the same name."""
    found = [c for c in d["controls"] if c.get("owner") == owner and c.get("name") == name]
    if not found:
        raise KeyError(name)
    return next((c for c in found if c["visible"]), found[0])


def first_control(d, owner, name):
    """The first control of that name, shown or not."""
    for c in d["controls"]:
        if c.get("owner") == owner and c.get("name") == name:
            return c
    raise KeyError(name)


def record(d, owner):
    """The record of a screen or panel: its control without a name."""
    for c in d["controls"]:
        if c.get("owner") == owner and "name" not in c:
            return c
    return None


def dialog(d, id):
    return next((x for x in d["dialogs"] if x["id"] == id), None)


def level_complete_shown(d):
    """The level-complete panel in full, its five values revealed."""
    r = record(d, "levelcomplete")
    return r is not None and r["revealIndex"] == 4 and all(v["revealed"] for v in r["values"]) and r["alpha"] == 255


def descendants(pid):
    """The processes pid started, and theirs (read from /proc)."""
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        kids.setdefault(ppid, []).append(int(name))
    out, todo = [], [pid]
    while todo:
        for c in kids.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def end_all(pid):
    """Ends the process pid and everything it started (SIGKILL; stopped first,
    so that it starts nothing more meanwhile): a message box's process or
    another helper of a stuck game never outlives its driver."""
    try:
        os.kill(pid, signal.SIGSTOP)
    except OSError:
        return
    for p in descendants(pid) + [pid]:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass


class Game:
    """build: the built folder (its tools/xshot); dump and board: the two
    dumps. A driver's own ways: seconds, how long wait() gives a step by
    default; answer_pause, whether wait() answers the pause panel (dialog
    103, the game lost the focus) with Space; key_delay, the milliseconds
    between keys (None: xdotool's own); after_click, the seconds a click
    waits after it; control, how a control is found by owner and name."""

    def __init__(self, build, dump, board, seconds, answer_pause=False, key_delay=None, after_click=0,
                 control=visible_control):
        self.build, self.dump, self.board = build, dump, board
        self.seconds, self.answer_pause, self.key_delay, self.after_click = seconds, answer_pause, key_delay, after_click
        self.control = control
        self.proc = None

    def read(self, path=None):
        return read(path or self.dump)

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait(self, pred, what, seconds=None, path=None):
        """Polls a dump (the state dump by default) until pred holds; returns it."""
        end = time.time() + (seconds or self.seconds)
        path = path or self.dump
        while time.time() < end:
            d = read(path)
            if d is not None:
                try:
                    if pred(d):
                        return d
                except (KeyError, IndexError, TypeError, ValueError):
                    pass
                if self.answer_pause and (any(x.get("id") == 103 for x in d.get("dialogs", []) if isinstance(x, dict))
                                          or 103 in d.get("dialogs", [])):
                    self.key("space")
                    time.sleep(0.3)
            if self.proc is not None and not self.alive():
                raise Fault("the game ended while waiting for " + what)
            time.sleep(0.05)
        raise Fault("timeout: " + what)

    # ---- the window and input

    def window(self):
        if self.proc is None:
            return None
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)], capture_output=True,
                             text=True).stdout.split()
        return out[0] if out else None

    def focus(self):
        win = self.window()
        if win:
            subprocess.run(["xdotool", "windowactivate", "--sync", win], capture_output=True)
        return win

    def key(self, *names):
        delay = ["--delay", str(self.key_delay)] if self.key_delay is not None else []
        self.focus()
        subprocess.run(["xdotool", "key"] + delay + list(names), capture_output=True)

    def point(self, x, y):
        """The window point of a logical one."""
        d = self.read()
        r = d["window"]["rect"] if d else [0, 0, 1024, 768]
        return int(r[0] + x * r[2] / 1024), int(r[1] + y * r[3] / 768)

    def move_to(self, x, y):
        """The pointer to a logical point, in two moves (the game sees the second one)."""
        win = self.focus()
        wx, wy = self.point(x, y)
        subprocess.run(["xdotool", "mousemove", "--window", win, str(wx), str(wy)])
        time.sleep(0.05)
        subprocess.run(["xdotool", "mousemove", "--window", win, str(wx + 1), str(wy)])

    def click_at(self, x, y):
        """Clicks a logical point of the game's 1024 x 768 screen."""
        self.move_to(x, y)
        subprocess.run(["xdotool", "click", "1"])
        if self.after_click:
            time.sleep(self.after_click)

    def click(self, owner, name, seconds=60):
        """Clicks the middle of a control once it shows."""
        d = self.wait(lambda d: self.control(d, owner, name)["visible"], "%s of %s" % (name, owner), seconds)
        x, y, w, h = self.control(d, owner, name)["rect"]
        self.click_at(x + w // 2, y + h // 2)

    def press(self, owner, name, pred, what, seconds, tries=5):
        """Clicks a control until pred holds (a click may land while the screen still fades in)."""
        for attempt in range(tries):
            self.click(owner, name)
            try:
                return self.wait(pred, what, seconds)
            except Fault:
                if attempt == tries - 1 or not self.alive():
                    raise

    def take_pair(self, b, missed=None, or_end=False):
        """Clicks both tiles of the first free pair of the board's dump b; a
        first click that selects nothing goes again (three tries, missed()
        called after each). Returns the board's dump once the pair is gone
        (with or_end, once play has ended)."""
        if not b["pairs"]:
            raise Fault("no pair left with %d tiles" % b["tiles"])
        a, c = b["pairs"][0]
        tiles = {t["i"]: t for t in b["tile"]}
        before = b["tiles"]
        for attempt in range(3):
            self.click_at(tiles[a]["x"], tiles[a]["y"])
            try:
                self.wait(lambda b: b["selected"] == a, "tile %d selected" % a, 5, self.board)
                break
            except Fault:
                if missed:
                    missed()
                if attempt == 2:
                    raise
        self.click_at(tiles[c]["x"], tiles[c]["y"])
        return self.wait(lambda b: b["tiles"] <= before - 2 or (or_end and b["state"] != 3),
                         "pair %d,%d taken" % (a, c), 10, self.board)

    def capture(self, path, check=False):
        """The window's 1024 x 768 as the PNG path (tools/xshot)."""
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window()], capture_output=True,
                             text=True).stdout
        g = dict(l.split("=") for l in geo.split())
        subprocess.run([os.path.join(self.build, "tools", "xshot"), g["X"], g["Y"], "1024", "768", path], check=check)

    # ---- the process

    def start(self, args, out, ready, what, **popen):
        """Starts the game (args, its output into the file out) on fresh
        dumps, waits up to 300 s until ready holds and moves its window to
        the screen's corner; returns the dump."""
        for f in (self.dump, self.board):
            if os.path.exists(f):
                os.remove(f)
        self.proc = subprocess.Popen(args, stdout=open(out, "w"), stderr=subprocess.STDOUT, **popen)
        d = self.wait(ready, what, 300)
        subprocess.run(["xdotool", "windowmove", "--sync", self.window(), "0", "0"], capture_output=True)
        return d

    def stop(self):
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                end_all(self.proc.pid)
                self.proc.wait()
        self.proc = None
