#!/usr/bin/env bash
# Makes a game folder from the built content with a fixture laid over it:
# make_fixture_pak.sh BUILD_DIR FIXTURE_DIR OUT_DIR. The files staged for
# main.pak (BUILD/content/pak) are copied, every file under FIXTURE_DIR
# replaces the staged file of the same path in any letter case (the game's
# file layer ignores case) or joins them, and paktool packs the result into
# OUT_DIR/main.pak. The sound folders are linked beside it; vhw.dat is not,
# so the game draws in 2D mode (the quicker one in a sanitised build); link
# it yourself for 3D. Exit 1 naming the fault when something is missing.
set -eu
BUILD=$(cd "$1" && pwd)
FIXTURE=$(cd "$2" && pwd)
OUT=$3
[ -d "$BUILD/content/pak" ] || { echo "no staged content in $BUILD/content/pak (build the content target)"; exit 1; }
[ -x "$BUILD/tools/paktool" ] || { echo "no $BUILD/tools/paktool"; exit 1; }
mkdir -p "$OUT"
STAGE=$(mktemp -d "${TMPDIR:-/tmp}/fixture_pak.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
cp -r "$BUILD/content/pak/." "$STAGE/"
/usr/bin/env python3 - "$STAGE" "$FIXTURE" <<'PY'
import os, shutil, sys
stage, fixture = sys.argv[1], sys.argv[2]

def place(rel):
    # Walks the staged tree part by part, matching each part in any case.
    at = stage
    parts = rel.split("/")
    for i, part in enumerate(parts):
        names = os.listdir(at) if os.path.isdir(at) else []
        match = next((n for n in names if n.lower() == part.lower()), part)
        at = os.path.join(at, match)
        if i < len(parts) - 1:
            os.makedirs(at, exist_ok=True)
    return at

for root, _, files in os.walk(fixture):
    for f in files:
        rel = os.path.relpath(os.path.join(root, f), fixture).replace(os.sep, "/")
        shutil.copyfile(os.path.join(root, f), place(rel))
PY
"$BUILD/tools/paktool" create --time 0 "$OUT/main.pak" "$STAGE" >/dev/null
for f in sounddescr sounds; do
    [ -e "$BUILD/$f" ] && ln -sfn "$BUILD/$f" "$OUT/$f"
done
exit 0
