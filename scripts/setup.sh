#!/usr/bin/env bash
# Installs what the build, the tests and the window need from Debian's packages.
# Idempotent: packages already present are left alone and nothing is fetched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  libcli11-dev
  nlohmann-json3-dev
  libspng-dev
  libjpeg62-turbo-dev libgif-dev libwebp-dev libtiff-dev libisal-dev
  parallel libxml2-utils strace
  qt6-svg-dev
  clang libclang-rt-dev
  xvfb xauth x11-utils xdotool imagemagick
  dpkg-dev file lintian desktop-file-utils
  python3-dev pybind11-dev python3-numpy python3-pytest python3-hypothesis
  python3-dask python3-distributed python3-pil python3-venv python3-pip python3-wheel
  python3-setuptools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
