#!/usr/bin/env bash
# Checks that the content build is repeatable: two clean builds of the content
# (in two fresh build folders) give byte-identical main.pak, sounds,
# sounddescr and vhw.dat, and building again changes nothing. Prints the time
# of the clean content build.
#   bash scripts/content-repro.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-4}
A=$(mktemp -d /tmp/quillory-repro-a.XXXXXX)
B=$(mktemp -d /tmp/quillory-repro-b.XXXXXX)
trap 'rm -rf "$A" "$B"' EXIT

configure() {
  cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_TESTS=OFF "${@:2}" > "$1.log" 2>&1 ||
    { cat "$1.log"; exit 1; }
}
configure "$A" "$@"
configure "$B" "$@"
# The tools first, so the timing below is the content alone.
cmake --build "$A" -j "$JOBS" --target paktool fontgen layoutgen contentcheck > /dev/null
cmake --build "$B" -j "$JOBS" --target paktool fontgen layoutgen contentcheck > /dev/null
start=$(date +%s.%N)
cmake --build "$A" -j "$JOBS" --target content > /dev/null
end=$(date +%s.%N)
cmake --build "$B" -j "$JOBS" --target content > /dev/null
awk -v s="$start" -v e="$end" -v j="$JOBS" 'BEGIN { printf "clean content build: %.1f s on %s jobs\n", e - s, j }'

list() { (cd "$1" && find main.pak sounds sounddescr vhw.dat -type f | sort | xargs sha256sum); }
if ! diff <(list "$A") <(list "$B") > /dev/null; then
  echo "content-repro: the two clean builds differ:" >&2
  diff <(list "$A") <(list "$B") >&2 || true
  exit 1
fi
echo "content-repro: identical bytes ($(list "$A" | wc -l) files)"

# Build again: the only steps allowed are the glob check and CMake's own
# no-op; no content command may run.
out=$(cmake --build "$A" --target content | grep "content: " || true)
if [ -n "$out" ]; then
  echo "content-repro: a rebuild without changes would run:" >&2
  echo "$out" >&2
  exit 1
fi
echo "content-repro: a rebuild does nothing"
