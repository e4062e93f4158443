#!/usr/bin/env bash
# The game's formulas assume the Windows C runtime generator: nothing outside
# platform/ may call the C library's rand, srand or random_shuffle.
set -u
cd "$(dirname "$0")/.."
hits=$(grep -rnP --include='*.cpp' --include='*.cc' --include='*.h' --include='*.hpp' \
  '(?<![A-Za-z0-9_.>])(std::|::)?(rand|srand|random_shuffle)\s*\(' \
  app graphics resources widgets board effects sound game minigames tests bench fuzz tools 2>/dev/null |
  grep -vP ':\s*(//|\*)')
if [ -n "$hits" ]; then
  echo "C library rand/srand/random_shuffle used; use the platform's generator:"
  echo "$hits"
  exit 1
fi
exit 0
