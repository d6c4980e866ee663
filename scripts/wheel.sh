#!/usr/bin/env bash
# Builds a wheel of the Python module offline, into dist/, from the normal
# build folder (the module target only), and checks that it installs into a
# fresh virtual environment and imports there. The environment sees Debian's
# site packages, for numpy; nothing is fetched.
set -euo pipefail
cd "$(dirname "$0")/.."
python=/usr/bin/python3
build=build

cmake -S . -B "$build" -DPython3_EXECUTABLE="$python" >/dev/null
cmake --build "$build" -j 2 --target tintora_python

version=$(sed -n 's/^project(Tintora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$build/python/tintora" "$stage/"
# A setup of its own that packs the module already built: nothing compiled
# here, and the wheel is tagged for this interpreter and platform.
cat > "$stage/setup.py" <<SETUP
from setuptools import setup
from setuptools.dist import Distribution

class Built(Distribution):
    def has_ext_modules(self):
        return True

setup(name="tintora", version="$version", packages=["tintora"],
      package_data={"tintora": ["*.so", "*.pyi", "py.typed"]},
      install_requires=["numpy"], python_requires=">=3.11,<3.12", distclass=Built,
      description="Counts the colours of pictures and arrays, as tintora-cli counts them")
SETUP
mkdir -p dist
rm -f dist/tintora-*.whl
"$python" -m pip wheel --no-build-isolation --no-index --no-deps -q -w dist "$stage"
wheel=$(ls dist/tintora-*.whl)
echo "wheel: $wheel"

venv="$stage/venv"
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --no-index --no-deps -q "$wheel"
(cd "$stage" && "$venv/bin/python" -c \
  "import tintora, numpy; print(tintora.count(numpy.zeros((4, 4, 3), numpy.uint8)).distinct)")
