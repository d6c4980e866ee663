#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build (window included,
# on Qt's offscreen platform) and the Python module, then the core libraries, the command-line tool
# and the fuzz replays again under AddressSanitizer and UBSan, the tests that
# start threads under ThreadSanitizer, and the core tests once more built
# without the vector and bit-count instructions. Each part says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
started=$SECONDS
part() { echo "== $1 ($((SECONDS - started)) s so far)"; }

part "normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -E '^python_tests$'

# The Python module against Debian's python3, which has numpy, with the
# tool just built as the reference. pytest ends with 5 when it collected no
# test: the suite was not found or not importable, which is a failure too.
part "python module"
status=0
PYTHONPATH="$PWD/build/python" TINTORA_CLI="$PWD/build/cli/tintora-cli" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests || status=$?
if [ "$status" -eq 5 ]; then
  echo "test: pytest collected no tests from python/tests" >&2
fi
[ "$status" -eq 0 ] || exit 1

part "address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTINTORA_SANITIZE=ON \
  -DTINTORA_GUI=OFF -DTINTORA_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^python_tests$'
# The module built with the sanitizers, in Debian's python3, which is not:
# their runtime is preloaded, with the C++ library whose throw it wraps.
# Python's own allocations are not tracked for leaks.
if [ -d build-asan/python/tintora ]; then
  status=0
  PYTHONPATH="$PWD/build-asan/python" TINTORA_CLI="$PWD/build/cli/tintora-cli" \
    LD_PRELOAD="$(c++ -print-file-name=libasan.so) $(c++ -print-file-name=libstdc++.so.6)" \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests || status=$?
  [ "$status" -eq 0 ] || exit 1
fi

# Only what starts threads: the threading layer, the tallies and the row
# walk, bitmaps read side by side, PNG pixels, near colours' conversions and
# palette rounds, and many files at once through the command-line tool
# (whose own threads are checked in the child), snap among them.
part "thread sanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTORA_TSAN=ON \
  -DTINTORA_GUI=OFF -DTINTORA_BENCH=OFF -DTINTORA_PYTHON=OFF
cmake --build build-tsan -j "$jobs" --target core_tests cli_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/tests/core_tests --gtest_brief=1 --gtest_filter=\
'Threading*:Tally.*:CountColour.*:Shapes/TallyMatchesReference.*:'\
'BmpDecode.LinesDecodedSideBySide*:PngPixels*:ColourTypesAndDepths/PngPixelsOfEveryKind.*:'\
'Threads/PngRoutes.*:PngPipeline.*:PagesMappedAhead.*:NearPalette*:NearGroups*'
build-tsan/tests/cli_tests --gtest_brief=1 --gtest_filter='CliManyFiles.*:CliPng.*:MergedTally.*:CliSnap.*:CliNear.*'
unset TSAN_OPTIONS

# The scalar code that the vector scan and the bit-count instruction stand
# in for, checked by the core tests.
part "without SIMD"
cmake -S . -B build-nosimd -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTORA_NO_SIMD=ON \
  -DTINTORA_GUI=OFF -DTINTORA_BENCH=OFF -DTINTORA_PYTHON=OFF
cmake --build build-nosimd -j "$jobs" --target core_tests
build-nosimd/tests/core_tests --gtest_brief=1
part "done"
