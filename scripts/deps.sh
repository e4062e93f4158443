#!/usr/bin/env bash
# Installs the build and test dependencies from Debian's packages.
# Idempotent: does nothing (quickly) when everything is already installed.
set -euo pipefail

# xfonts-base: the X server's core fonts, which SDL draws its message boxes
# with; without them Xvfb shows no box and a program goes on as without one.
PACKAGES=(
  cmake g++ clang ninja-build ccache pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libvorbisidec-dev libopenjp2-7-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libclang-rt-14-dev
  xvfb xauth xdotool libx11-dev python3 xfonts-base
  librsvg2-bin sox vorbis-tools fontconfig fonts-noto-core abcmidi fluidsynth timgm6mb-soundfont
  libdw-dev libcurl4-openssl-dev
)

# A package counts as installed in every state dpkg keeps for an installed
# one: "installed", and "triggers-pending" or "triggers-awaited" while dpkg
# still has triggers to run (for one whose selection is "hold" as well).
installed() {
  dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null |
    grep -qxE 'installed|triggers-pending|triggers-awaited'
}

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
