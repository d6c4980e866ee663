#!/usr/bin/env bash
# Takes a screenshot of the main window at work (default docs/window.png):
# a picture opened and its analysis in the memo. It builds the window,
# starts it on a virtual X server (Xvfb) and drives it from outside, as a
# user would, with xdotool: Open..., the picture's path typed into the open
# dialog, Analyze; then ImageMagick's import grabs the window. The program
# itself knows nothing of this.
#   bash scripts/screenshot.sh [OUTPUT.png [PICTURE]]
# PICTURE defaults to samples/tiny.bmp; BUILD_DIR chooses the build
# directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BUILD_DIR:-build}
output=$(realpath -m "${1:-docs/window.png}")
picture=$(realpath "${2:-samples/tiny.bmp}")
mkdir -p "$(dirname "$output")"

cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target tintora

# Runs inside the virtual server. Each step waits (20 s at most) for what
# the step before it brings up. The button centres are the form's places:
# Open... at 10, 490 and Analyze at 91, 490, each 75 x 25, in a window put
# at the screen's corner (there is no window manager to move it). (A script
# text, not an exported function: xvfb-run's shell drops those.)
drive='
program=$0 output=$1 picture=$2
QT_QPA_PLATFORM=xcb "$program" &
pid=$!
fail() {
  echo "screenshot: $1" >&2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
}
find_window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

window=$(find_window "^Tintora\$")
[ -n "$window" ] || fail "the window did not appear"
sleep 1
xdotool mousemove --window "$window" 47 502 click 1
dialog=$(find_window "^Open Bitmap\$")
[ -n "$dialog" ] || fail "Open... showed no file dialog"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$picture"
xdotool key Return
closed=no
for _ in $(seq 100); do
  if ! xdotool search --onlyvisible --name "^Open Bitmap\$" >/dev/null 2>&1; then
    closed=yes
    break
  fi
  sleep 0.2
done
[ "$closed" = yes ] || fail "the file dialog did not take $picture"
xdotool mousemove --window "$window" 128 502 click 1
# Off the buttons, so that none is drawn hovered.
xdotool mousemove 1000 700
sleep 2
import -window "$window" "png:$output" || fail "import could not grab the window"
# The memo (185 px at the right, above the 35 px panel) must hold text.
darkest=$(convert "$output" -crop 175x475+625+5 +repage -colorspace Gray -format "%[fx:minima]" info:)
awk -v d="$darkest" "BEGIN { exit !(d < 0.5) }" || fail "the memo shows no analysis of $picture"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
'

xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  bash -c "$drive" "$build/app/tintora" "$output" "$picture"
echo "screenshot: $output"
