#!/usr/bin/env bash
# Takes a screenshot of the main window (default docs/window.png) from
# outside the program: builds it, starts it on a virtual X server (Xvfb),
# waits until its window is on the screen and grabs that window with
# ImageMagick's import. The program itself knows nothing of this.
#   bash scripts/screenshot.sh [OUTPUT.png]
# BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BUILD_DIR:-build}
output=$(realpath -m "${1:-docs/window.png}")
mkdir -p "$(dirname "$output")"

cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target tintora

# Runs inside the virtual server: start the window, wait for it to be
# mapped, give it a moment to paint, grab it, close it. (A script text, not
# an exported function: xvfb-run's shell drops those.)
grab='
program=$0 output=$1 title=Tintora
QT_QPA_PLATFORM=xcb "$program" &
pid=$!
shown=no
for _ in $(seq 100); do
  if xwininfo -name "$title" 2>/dev/null | grep -q "Map State: IsViewable"; then
    shown=yes
    break
  fi
  sleep 0.2
done
status=0
if [ "$shown" = yes ]; then
  sleep 1
  import -window "$title" "png:$output" || status=1
else
  echo "screenshot: the window did not appear" >&2
  status=1
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
'

xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
  bash -c "$grab" "$build/app/tintora" "$output"
echo "screenshot: $output"
