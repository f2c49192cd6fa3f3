#!/usr/bin/env bash
# `managed-kafka topic list --cluster-name NAME` (a lookup by name and one
# list) and `zvdb database get NAME` against the test cloud, beside
# `iam service-account get NAME`: median wall times (hyperfine) and
# instructions (callgrind).
#   bench/kafka_zvdb.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"
mkdir -p "$work/.config/zarvok-cloud" && printf 'profiles:\n  default:\n    folder-id: demo-folder\n' \
  >"$work/.config/zarvok-cloud/config.yaml"
source "$here/start_cloud.sh"
start_cloud "$work" "$build/tests/testcloud"
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token
run="$oru --endpoint $endpoint --folder-id demo-folder"

$run iam service-account create bench-robot >/dev/null
$run managed-kafka cluster create bench --network-id network-1 >/dev/null
for i in $(seq 10); do $run managed-kafka topic create "topic-$i" --cluster-name bench >/dev/null; done
$run zvdb database create bench --zone zone-a >/dev/null

for what in "iam service-account get bench-robot" "managed-kafka topic list --cluster-name bench" \
    "zvdb database get bench"; do
  $run $what >/dev/null
  hyperfine --warmup 3 --runs 30 --style none --export-json "$work/run.json" -N --output=null "$run $what" \
    >/dev/null 2>&1
  median=$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' \
    "$work/run.json")
  printf '%-52s %s ms\n' "$what, median" "$median"
  printf '%-52s %s\n' "  its instructions" "$(instructions $run $what)"
done
