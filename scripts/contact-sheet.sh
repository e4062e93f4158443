#!/usr/bin/env bash
# Draws the built content page by page with tools/contactsheet under Xvfb and
# saves the pages as PNG in BUILD/contact/.
#   bash scripts/contact-sheet.sh [BUILD]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
cmake --build "$BUILD" --target contactsheet content > /dev/null
mkdir -p "$BUILD/contact"
cd "$BUILD"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$OLDPWD/scripts/lsan.supp:print_suppressions=0}
if [ -n "${DISPLAY:-}" ]; then
  ./tools/contactsheet contact
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ./tools/contactsheet contact
fi
