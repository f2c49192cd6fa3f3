#!/usr/bin/env bash
# Median wall time (hyperfine) and peak resident memory (GNU time) of the
# commands a user runs most often before anything reaches the cloud.
#   bench/wall.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
oru="$build/oru"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"

printf '%-16s %12s %12s\n' "command" "median ms" "peak MB"
for args in "version" "--help"; do
  hyperfine --warmup 5 --runs 50 --style none --export-json "$home/run.json" -N "$oru $args" >/dev/null 2>&1
  median=$(python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$home/run.json")
  peak=$(/usr/bin/time -f %M "$oru" $args 2>&1 >/dev/null | tail -1)
  printf '%-16s %12s %12.1f\n' "oru $args" "$median" "$(echo "$peak / 1024" | bc -l)"
done
