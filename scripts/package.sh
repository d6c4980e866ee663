#!/usr/bin/env bash
# Builds the Debian package dist/tintora_<version>_<arch>.deb from a Release
# build of its own (build-package/) and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build-package
# Debian's hardening flags: fortify, stack protector, relro and bindnow
# (Debian's compiler builds PIE by default). Given on the command line so
# that a build folder made earlier takes them too.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DTINTORA_TESTS=OFF -DTINTORA_BENCH=OFF -DTINTORA_FUZZ=OFF -DTINTORA_SANITIZE=OFF \
  -DTINTORA_GUI=ON
nice cmake --build "$build" -j "$(nproc)"

rm -f dist/tintora_*.deb
(cd "$build" && cpack -G DEB)

deb=$(ls dist/tintora_*.deb)
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Installed-Size
# lintian's exit status is not 0 when it finds errors; warnings are listed.
lintian --info --display-info "$deb"
