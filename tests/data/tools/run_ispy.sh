#!/usr/bin/env bash
# The hidden-object rooms in the minigame host, played with real clicks from
# its state dump: run_ispy.sh BUILD_DIR WORK_DIR.
#   10 (the greenhouse): a hint (H, the board's hint key), every listed object
#      clicked on a pixel of its own picture, the room-cleared message waited
#      for and closed with Enter.
#   11 (the study): the same, the message closed with a click on its Ok button.
#   11 again: one object found, then S (the board's skip) while it still
#      flies: the game reports at once and no message opens after the flight.
# For each run R (10, 11, 11skip): WORK/R.out (the host's lines), WORK/R.end.json
# (the last dump); screenshots WORK/10.room.png, 10.hint.png, 10.flying.png,
# 10.message.png (and the same for 11). WORK/result.txt holds "ok" or the
# fault. Exit 77 without a display or xdotool.
set -u
BUILD=$(cd "$1" && pwd)
WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy
# The built content without the 3D card list: the host draws in 2D mode. In
# 3D mode a sanitised build draws each sparkle of the trails through the
# software triangles, and one found item's flight takes most of a minute.
GAME=$WORK/game
mkdir -p "$GAME"
for f in main.pak sounddescr sounds; do ln -sf "$BUILD/$f" "$GAME/$f"; done
cd "$BUILD"
rm -f "$WORK/result.txt"

for run in 10 11 11skip; do
    type=${run%skip}
    export QUILLORY_STATE_DUMP=$WORK/$run.json
    rm -f "$QUILLORY_STATE_DUMP"
    ./tools/minigamehost "$type" -changedir="$GAME" > "$WORK/$run.out" 2>&1 &
    pid=$!
    python3 - "$WORK" "$BUILD" "$pid" "$run" <<'PY'
import json, os, subprocess, sys, time
work, build, pid, run = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
dump = os.path.join(work, run + ".json")
out = os.path.join(work, run + ".out")

def fail(text):
    open(os.path.join(work, "result.txt"), "a").write("%s: %s\n" % (run, text))
    subprocess.run(["kill", "-TERM", str(pid)])
    sys.exit(1)

def state():
    try:
        return json.load(open(dump))
    except Exception:
        return None

def room(d):
    return next(c for c in d["controls"] if c.get("owner") == "ispy" and c["name"] == "room")

def items(d):
    return [c for c in d["controls"] if c.get("owner") == "ispy" and c["name"] == "item"]

def listed(d):
    return [c for c in d["controls"] if c.get("owner") == "ispy" and c["name"] == "listed"]

def lines(text):
    try:
        return open(out).read().splitlines().count(text)
    except OSError:
        return 0

def wait(pred, what, seconds=240):
    end = time.time() + seconds
    while time.time() < end:
        d = state()
        try:
            if d is not None and pred(d):
                return d
        except (StopIteration, KeyError, IndexError):
            pass
        try:
            os.kill(pid, 0)
        except OSError:
            fail("the host ended while waiting for " + what)
        time.sleep(0.05)
    fail("timeout: " + what)

def tip_up(d):
    return any(x["id"] == 1024 for x in d["dialogs"])

def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], stderr=subprocess.DEVNULL)

def shot(name):
    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", win], capture_output=True, text=True).stdout
    g = dict(l.split("=", 1) for l in geo.split())
    subprocess.run([os.path.join(build, "tools", "xshot"), g["X"], g["Y"], "1024", "768",
                    os.path.join(work, "%s.%s.png" % (run, name))])

def close_tip():
    # A tip over the room would take the clicks: its Ok stands for C.
    d = state()
    if d is not None and tip_up(d):
        xdo("key", "--window", win, "c")
        wait(lambda d: not tip_up(d), "the tip to close", 20)

d = wait(lambda d: room(d)["running"] == 1 and items(d), "the room")
found = subprocess.run(["xdotool", "search", "--name", r" - 1\.0$"], capture_output=True, text=True).stdout.split()
if not found:
    fail("no window")
win = found[-1]
xdo("windowfocus", "--sync", win)
wanted = [c["label"] for c in items(d)]
names = [c["label"] for c in listed(d)]
if len(wanted) != room(d)["remaining"] or sorted(names) != sorted(wanted):
    fail("listed %s, to find %s, remaining %d" % (names, wanted, room(d)["remaining"]))

if run == "11skip":
    first = items(d)[0]
    xdo("mousemove", "--window", win, first["point"][0], first["point"][1], "click", 1)
    d = wait(lambda d: room(d)["effects"] >= 1, "the first find")
    xdo("key", "--window", win, "s")
    d = wait(lambda d: room(d)["reported"], "the skip's report")
    if d["dialogs"] and any(x["id"] == 100 for x in d["dialogs"]):
        fail("message up after the skip")
    # The flight ends and no message opens.
    d = wait(lambda d: room(d)["effects"] == 0, "the flight's end")
    time.sleep(0.5)
    d = state()
    if room(d)["message"] or any(x["id"] == 100 for x in d["dialogs"]):
        fail("the message opened after the skip")
    if lines("finished skipped") != 1 or lines("finished solved") != 0:
        fail("reports: " + open(out).read())
    sys.exit(0)

time.sleep(0.3)
shot("room")
# A hint: the marker sits on the middle of an object still to find.
xdo("key", "--window", win, "h")
d = wait(lambda d: room(d)["hint"] is not None, "the hint")
centres = [[c["rect"][0] + c["rect"][2] // 2, c["rect"][1] + c["rect"][3] // 2] for c in items(d)]
if room(d)["hint"] not in centres:
    fail("hint at %s, objects at %s" % (room(d)["hint"], centres))
time.sleep(0.5)
shot("hint")

for n, name in enumerate(wanted):
    close_tip()
    d = state()
    item = next(c for c in items(d) if c["label"] == name)
    before = room(d)["remaining"]
    xdo("mousemove", "--window", win, item["point"][0], item["point"][1], "click", 1)
    d = wait(lambda d: room(d)["remaining"] == before - 1 and name not in [c["label"] for c in items(d)],
             "%s to be found" % name, 30)
    if n == 0:
        # Any click takes the hint away.
        if room(d)["hint"] is not None:
            fail("the hint stayed after a click")
        d = wait(lambda d: any(f[0] == 1 for f in room(d)["flights"]), "the first flight")
        time.sleep(0.15)
        shot("flying")
    if next(c for c in listed(d) if c["label"] == name)["state"] == 0:
        fail(name + " not struck through")

# The message opens only once the last flight has ended.
d = wait(lambda d: room(d)["message"], "the room-cleared message", 60)
if room(d)["effects"] != 0:
    fail("the message opened while %d effects ran" % room(d)["effects"])
d = wait(lambda d: any(x["id"] == 100 and x["fly"] == 1 for x in d["dialogs"]), "the message to settle", 30)
close_tip()
shot("message")
if lines("finished solved") + lines("finished skipped") != 0:
    fail("reported before the message closed")
if run == "10":
    xdo("key", "--window", win, "Return")
else:
    ok = next(c for c in d["controls"] if c.get("owner") == "dialog 100" and c["name"] == "Ok")
    r = ok["rect"]
    xdo("mousemove", "--window", win, r[0] + r[2] // 2, r[1] + r[3] // 2)
    time.sleep(0.2)
    xdo("click", 1)
d = wait(lambda d: room(d)["reported"] and not any(x["id"] == 100 for x in d["dialogs"]), "the report")
# Time for a second report, which must not come.
time.sleep(1.0)
if lines("finished solved") != 1 or lines("finished skipped") != 0:
    fail("reports: " + open(out).read())
PY
    status=$?
    cp "$QUILLORY_STATE_DUMP" "$WORK/$run.end.json" 2>/dev/null
    kill -TERM $pid 2>/dev/null
    wait $pid
    [ $status -eq 0 ] || exit 1
done
echo ok > "$WORK/result.txt"
exit 0
