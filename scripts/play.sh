#!/usr/bin/env bash
# Installs the dependencies, builds the game (Release, g++) and starts it on
# its bundled data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_TESTS=OFF
cmake --build build -j "$(nproc)" --target quillory
exec ./build/quillory "$@"
