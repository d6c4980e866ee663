#!/bin/sh
# Installs the build into a scratch folder and fails unless every colour
# name list the tool has compiled in is there with its licence.
cmake=$1
build=$2
stage=$(mktemp -d "${TMPDIR:-/tmp}/tintora-install-XXXXXX") || exit 1
trap 'rm -rf "$stage"' EXIT
"$cmake" --install "$build" --prefix "$stage" >/dev/null || { echo "cmake --install failed"; exit 1; }
status=0
for list in css x11 xkcd; do
  for file in "$list.txt" "$list.LICENSE"; do
    if ! cmp -s "$stage/share/tintora/names/$file" "$(dirname "$0")/../../data/names/$file"; then
      echo "share/tintora/names/$file is missing or differs from data/names/$file"
      status=1
    fi
  done
done
exit $status
