#!/bin/sh
# The reports the sanitizers wrote during a test run, one file per process.
#   reports.sh clear DIR   removes them before the run
#   reports.sh check DIR   prints each and fails when there is any
set -eu

if [ $# -ne 2 ] || { [ "$1" != clear ] && [ "$1" != check ]; }; then
  echo "usage: reports.sh clear|check DIR" >&2
  exit 2
fi
dir=$2

if [ "$1" = clear ]; then
  rm -rf "$dir"
  mkdir -p "$dir"
  exit 0
fi

found=0
for f in "$dir"/*; do
  [ -f "$f" ] || continue
  found=$((found + 1))
  echo "==== $f"
  cat "$f"
done
if [ "$found" -gt 0 ]; then
  echo "$found sanitizer report(s) in $dir" >&2
  exit 1
fi
echo "no sanitizer reports"
