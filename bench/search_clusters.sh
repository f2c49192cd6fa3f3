#!/usr/bin/env bash
# `managed-opensearch cluster get NAME` and `managed-elasticsearch cluster
# list` against the test cloud with a cached token, beside the calls they are
# measured against (`iam service-account get NAME`, `resource-manager folder
# list`): median wall times (hyperfine) and instructions (callgrind).
#   bench/search_clusters.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
oru="$build/oru"
home=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home"
mkdir -p "$home/.config/zarvok-cloud" && printf 'profiles:\n  default:\n    folder-id: folder-1\n' >"$home/.config/zarvok-cloud/config.yaml"

source "$here/start_cloud.sh"
start_cloud "$home" "$build/tests/testcloud"
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token
run() { "$oru" --endpoint "$endpoint" --folder-id folder-1 "$@" >/dev/null; }

run iam service-account create bench-robot
run vpc network create bench-net
run vpc subnet create bench-subnet --network-name bench-net --zone zone-a --range 10.0.0.0/24
for i in $(seq 10); do
  run managed-elasticsearch cluster create "bench-$i" --network-name bench-net \
    --host zone-id=zone-a,subnet-name=bench-subnet,type=datanode --admin-password bench-password-1 --async
done
run managed-opensearch cluster create bench --network-name bench-net --admin-password bench-password-1 \
  --opensearch-node-group name=hot,resource-preset-id=s2.micro,disk-size=10737418240,zone-ids=zone-a,subnet-names=bench-subnet \
  --async

printf '%-52s %10s %14s\n' "command" "median ms" "instructions"
for args in "managed-opensearch cluster get bench" "iam service-account get bench-robot" \
    "managed-elasticsearch cluster list" "resource-manager folder list --cloud-id cloud-1"; do
  cmd="$oru --endpoint $endpoint --folder-id folder-1 $args"
  $cmd >/dev/null
  hyperfine --warmup 3 --runs 30 --style none --export-json "$home/run.json" -N --output=null "$cmd" >/dev/null 2>&1
  median=$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' \
    "$home/run.json")
  printf '%-52s %10s %14s\n' "$args" "$median" "$(instructions $cmd)"
done
