#!/usr/bin/env bash
# `managed-postgresql cluster get NAME` and `cluster list` (a page of 100)
# against the test cloud with a cached token: their median wall times
# (hyperfine) and instructions (callgrind). The first-use registration of the
# PostgreSQL schema files that every cluster command pays is what
# bench/postgresql_get.sh reports.
#   bench/postgresql_cluster.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cmake --build "$build" --target postgresql_cloud oru >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"
source "$here/start_cloud.sh"
start_cloud "$work" "$build/bench/postgresql_cloud" 1 100
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token
base="$oru --endpoint $endpoint --folder-id folder-1 managed-postgresql cluster"

for what in "get bench" "list --limit 100"; do
  $base $what >/dev/null
  hyperfine --warmup 3 --runs 30 --style none --export-json "$work/run.json" -N --output=null "$base $what" \
    >/dev/null 2>&1
  median=$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' \
    "$work/run.json")
  printf '%-52s %s ms\n' "cluster $what, median" "$median"
  printf '%-52s %s\n' "  its instructions" "$(instructions $base $what)"
done
