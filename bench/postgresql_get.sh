#!/usr/bin/env bash
# One PostgreSQL ClusterService.Get through the SDK in a fresh process against
# the test cloud: its median wall time (hyperfine), its instructions
# (callgrind), and the instructions that registering cluster_service.proto
# with its imports (the thirty settings files among them) costs on first use.
#   bench/postgresql_get.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cmake --build "$build" --target postgresql_get_probe testcloud >/dev/null
probe="$build/bench/postgresql_get_probe"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
source "$here/start_cloud.sh"
start_cloud "$work" "$build/tests/testcloud"
id=$("$probe" "$endpoint" "$ca" create)

hyperfine --warmup 5 --runs 50 --style none --export-json "$work/run.json" -N "$probe $endpoint $ca get $id" >/dev/null 2>&1
median=$(python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$work/run.json")
start=$(instructions "$probe")
registered=$(instructions "$probe" register)
get=$(instructions "$probe" "$endpoint" "$ca" get "$id")
printf '%-52s %s ms\n' "ClusterService.Get in a fresh process, median" "$median"
printf '%-52s %s\n' "  its instructions" "$get"
printf '%-52s %s\n' "registering the PostgreSQL files on first use" "$((registered - start))"
