#!/usr/bin/env bash
# Median wall time (hyperfine) and peak resident memory (GNU time) of the
# commands a user runs most often before anything reaches the cloud; the
# rows marked "system roots" trust the system's hashed directory, no roots file.
#   bench/wall.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
oru="$build/oru"
home=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home"
# A folder id in the profile, so that no run asks the instance metadata service for one.
mkdir -p "$home/.config/zarvok-cloud" && printf 'profiles:\n  default:\n    folder-id: demo-folder\n' >"$home/.config/zarvok-cloud/config.yaml"

# The test cloud serves the calls of the last row until its input closes; it
# starts with 10,000 folders in "bench-cloud" for the rows of a long list.
source "$here/start_cloud.sh"
ORU_TESTCLOUD_BENCH_FOLDERS=10000 start_cloud "$home" "$build/tests/testcloud"
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token

# A page of 100 folders and one service account to read back.
for i in $(seq 99); do
  "$oru" --endpoint "$endpoint" --cloud-id demo-cloud resource-manager folder create "bench-$i" --async >/dev/null
done
"$oru" --endpoint "$endpoint" --folder-id demo-folder iam service-account create bench-robot >/dev/null
# A page of 100 disks, and 100 instances from the default image family.
for i in $(seq 100); do
  "$oru" --endpoint "$endpoint" --folder-id demo-folder compute disk create "disk-$i" --zone zone-a --async >/dev/null
done
"$oru" --endpoint "$endpoint" --folder-id standard-images compute image create base --family ubuntu-1804-lts \
  --source-uri https://images.invalid/base.img --async >/dev/null
for i in $(seq 100); do
  "$oru" --endpoint "$endpoint" --folder-id demo-folder compute instance create "vm-$i" --zone zone-a \
    --network-interface subnet-id=subnet-1 --async >/dev/null
done

# The system's roots as a hashed directory, with the test cloud's CA among them:
# the rows marked "system roots" run with no roots file, as a user's runs do.
roots="$home/system-roots"
system_roots "$roots"

# row ARGS [SUFFIX]: the median wall time and peak memory of one command line.
row() {
  local args=$1 suffix=${2:-}
  hyperfine --warmup 5 --runs 50 --style none --export-json "$home/run.json" -N "$oru $args" >/dev/null 2>&1
  median=$(python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$home/run.json")
  peak=$(/usr/bin/time -f %M "$oru" $args 2>&1 >/dev/null | tail -1)
  local shown=${args#--endpoint $endpoint }
  shown=${shown#--*-id demo-* }
  printf '%-60s %12s %12.1f\n' "oru ${shown#--cloud-id bench-cloud }$suffix" "$median" "$(echo "$peak / 1024" | bc -l)"
}

printf '%-60s %12s %12s\n' "command" "median ms" "peak MB"
for args in "version" "--help" "--endpoint $endpoint operation get demo-operation" \
    "--endpoint $endpoint --cloud-id demo-cloud resource-manager folder list --limit 100" \
    "--endpoint $endpoint --folder-id demo-folder iam service-account get bench-robot" \
    "--endpoint $endpoint --folder-id demo-folder compute disk list --limit 100" \
    "--endpoint $endpoint --folder-id demo-folder compute instance list --limit 100" \
    "--endpoint $endpoint --folder-id demo-folder compute instance get vm-50" \
    "--endpoint $endpoint --cloud-id bench-cloud resource-manager folder list --limit 0 --format text" \
    "--endpoint $endpoint --cloud-id bench-cloud resource-manager folder list --limit 0 --format json" \
    "--endpoint $endpoint --cloud-id bench-cloud resource-manager folder list --limit 0 --format yaml"; do
  row "$args"
done
(
  unset GRPC_DEFAULT_SSL_ROOTS_FILE_PATH
  export SSL_CERT_DIR="$roots"
  for args in "--endpoint $endpoint operation get demo-operation" \
      "--endpoint $endpoint --cloud-id demo-cloud resource-manager folder list --limit 100"; do
    row "$args" " (system roots)"
  done
)
