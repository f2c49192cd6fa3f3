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

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/key.pem" 2>/dev/null
openssl pkey -in "$work/key.pem" -pubout -out "$work/pub.pem"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
json.dump({"id": "bench-key-1", "service_account_id": "demo-service-account", "key_algorithm": "RSA_2048",
           "public_key": open(work + "/pub.pem").read(), "private_key": open(work + "/key.pem").read()},
          open(work + "/key.json", "w"))
PY

mkfifo "$work/in"
ORU_TESTCLOUD_KEY_ID=bench-key-1 ORU_TESTCLOUD_PUBLIC_KEY_FILE="$work/pub.pem" \
  "$build/tests/testcloud" <"$work/in" >"$work/cloud.out" &
exec 3>"$work/in"
for _ in $(seq 100); do
  grep -q '^ca-file=' "$work/cloud.out" 2>/dev/null && break
  sleep 0.05
done
endpoint=$(sed -n 's/^endpoint=//p' "$work/cloud.out")
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=$(sed -n 's/^ca-file=//p' "$work/cloud.out")

"$oru" config profile create keyed >/dev/null 2>&1
"$oru" config set endpoint "$endpoint" >/dev/null
"$oru" config set service-account-key "$work/key.json" >/dev/null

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
