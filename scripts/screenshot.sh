#!/usr/bin/env bash
# Takes a screenshot of the main window (default docs/window.png): builds the
# window, starts it on a virtual X server (Xvfb) and lets it grab its own
# window from the screen once shown (TINTORA_SCREENSHOT), save it and quit.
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

TINTORA_SCREENSHOT="$output" QT_QPA_PLATFORM=xcb \
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" "$build/app/tintora"
echo "screenshot: $output"
