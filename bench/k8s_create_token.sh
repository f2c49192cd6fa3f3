#!/usr/bin/env bash
# `oru k8s create-token`, which kubectl runs before each of its commands:
# median wall time (hyperfine) and the calls it makes against the test
# cloud, once with a fixed IAM token (no connection at all) and once with a
# service account key profile (the endpoint listing and one token call).
#   bench/k8s_create_token.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cmake --build "$build" --target oru testcloud >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

source "$here/start_cloud.sh"
keyed_profile "$work" "$build"

median() {
  hyperfine --warmup 5 --runs 50 --style none --export-json "$work/run.json" -N "$*" >/dev/null 2>&1
  python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' \
    "$work/run.json"
}

# A fixed IAM token from the environment: not even the endpoint listing.
fixed=$(ORU_IAM_TOKEN=bench-fixed-token-0001 median "$oru" --endpoint "$endpoint" k8s create-token)
keyed=$(median "$oru" k8s create-token --profile=keyed)
printf '%-56s %s ms\n' "oru k8s create-token, fixed IAM token, median" "$fixed"
printf '%-56s %s ms\n' "oru k8s create-token, service account key, median" "$keyed"
