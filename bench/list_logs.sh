#!/usr/bin/env bash
# `managed-postgresql cluster list-logs` of 10,000 records from the test cloud
# in text format, the output discarded: its median wall time (hyperfine) and
# its instructions (callgrind).
#   bench/list_logs.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
records=${2:-10000}
cmake --build "$build" --target postgresql_cloud oru >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"
source "$here/start_cloud.sh"
start_cloud "$work" "$build/bench/postgresql_cloud" "$records"
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token
cmd="$oru --endpoint $endpoint --folder-id folder-1 managed-postgresql cluster list-logs --id cluster-1 --limit 0"

lines=$($cmd | wc -l)
if [ "$lines" != "$records" ]; then
  echo "list-logs printed $lines lines, not $records" >&2
  exit 1
fi
hyperfine --warmup 2 --runs 15 --style none --export-json "$work/run.json" -N --output=null "$cmd" >/dev/null 2>&1
median=$(python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/run.json")
instructions=$(instructions $cmd)
printf '%-52s %s s\n' "list-logs of $records records to /dev/null, median" "$median"
printf '%-52s %s\n' "  its instructions" "$instructions"
