#!/usr/bin/env bash
# Installs the dependencies, builds the game (Release, g++) and its content
# (main.pak, sounds, sounddescr and vhw.dat beside it) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_TESTS=OFF
cmake --build build -j "$(nproc)" --target quillory content
exec ./build/quillory "$@"
