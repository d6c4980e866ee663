#!/bin/sh
# Fails when desktop-file-validate reports anything about the entry, hints
# included, or when the entry offers to open files: the window takes no file
# argument, so a file manager must not hand it one. Skipped (77) where the
# tool is not installed.
entry=$1
command -v desktop-file-validate >/dev/null 2>&1 || { echo "desktop-file-validate not installed"; exit 77; }
[ -r "$entry" ] || { echo "cannot read $entry"; exit 1; }
if grep -Eq '^MimeType=|^Exec=.*%[fFuU]' "$entry"; then
  echo "$entry: the window opens no file given to it, yet the entry offers files"
  exit 1
fi
report=$(desktop-file-validate "$entry" 2>&1)
status=$?
[ -n "$report" ] && echo "$report"
[ "$status" -eq 0 ] && [ -z "$report" ]
