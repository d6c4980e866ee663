#!/bin/sh
# Fails when groff has anything to say about a manual page (every warning
# enabled); skipped (77) where groff is not installed.
page=$1
command -v groff >/dev/null 2>&1 || { echo "groff not installed"; exit 77; }
[ -r "$page" ] || { echo "cannot read $page"; exit 1; }
report=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
status=$?
[ -n "$report" ] && echo "$report"
[ "$status" -eq 0 ] && [ -z "$report" ]
