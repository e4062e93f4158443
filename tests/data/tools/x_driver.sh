# The start of an X driver run as DRIVER BUILD_DIR WORK_DIR ...: sourced
# first (with set -u), it makes BUILD the built folder's absolute path,
# makes WORK and gives its absolute path, sets HERE (this folder) and GAME
# (WORK/game, the folder of the driver's content), opens the X session
# (x_session.sh: exits 77 without a display or xdotool) and gives the
# programs no sound device.
BUILD=$(cd "$1" && pwd)
WORK=$(mkdir -p "$2" && cd "$2" && pwd)
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$HERE/x_session.sh"
export SDL_AUDIODRIVER=dummy
GAME=$WORK/game
