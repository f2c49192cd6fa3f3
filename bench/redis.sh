#!/usr/bin/env bash
# `managed-redis cluster list` (a page of 100) against the test cloud, beside
# `resource-manager folder list` (a page of 100 too), and `managed-redis
# cluster list-logs` of 10,000 records in text format, the output discarded:
# median wall times (hyperfine) and instructions (callgrind).
#   bench/redis.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
records=${2:-10000}
cmake --build "$build" --target redis_cloud oru >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"
source "$here/start_cloud.sh"
start_cloud "$work" "$build/bench/redis_cloud" "$records" 100
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token
run="$oru --endpoint $endpoint --folder-id folder-1"

clusters=$($run managed-redis cluster list --limit 100 --format json | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
if [ "$clusters" != 100 ]; then
  echo "cluster list showed $clusters clusters, not 100" >&2
  exit 1
fi
lines=$($run managed-redis cluster list-logs --id cluster-1 --limit 0 | wc -l)
if [ "$lines" != "$records" ]; then
  echo "list-logs printed $lines lines, not $records" >&2
  exit 1
fi

printf '%-58s %10s %14s\n' "command" "median ms" "instructions"
for args in "managed-redis cluster list --limit 100" "resource-manager folder list --cloud-id bench-cloud --limit 100" \
    "managed-redis cluster list-logs --id cluster-1 --limit 0"; do
  cmd="$run $args"
  hyperfine --warmup 3 --runs 30 --style none --export-json "$work/run.json" -N --output=null "$cmd" >/dev/null 2>&1
  median=$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' \
    "$work/run.json")
  printf '%-58s %10s %14s\n' "$args" "$median" "$(instructions $cmd)"
done
