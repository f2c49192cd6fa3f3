#!/usr/bin/env bash
# `docker-credential-oru get`, which docker runs twice for every pull: the
# installed script with the registry on standard input, median wall time
# (hyperfine), once with a fixed IAM token (no connection at all; aim under
# 15 ms) and once with a service account key profile (the endpoint listing
# and one token call against the test cloud; aim under 30 ms).
#   bench/docker_credential_get.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cmake --build "$build" --target oru testcloud >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

source "$here/start_cloud.sh"
keyed_profile "$work" "$build"
# Pins the registries to the profile and installs the script beside oru.
"$oru" container registry configure-docker --skip-version-check --docker-config-dir "$work/docker" \
  --profile keyed >/dev/null 2>&1
export ORU="$oru"
printf %s registry-1.zarvok.example >"$work/registry"

get() { "$build/docker-credential-oru" get <"$work/registry"; }
case $(get) in
  '{"Username":"iam","Secret":"'*) ;;
  *) echo "docker-credential-oru get printed no credentials" >&2; exit 1 ;;
esac

median() {
  hyperfine --warmup 5 --runs 50 --style none --export-json "$work/run.json" "$*" >/dev/null 2>&1
  python3 -c 'import json,sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' \
    "$work/run.json"
}

script="'$build/docker-credential-oru' get <'$work/registry'"
fixed=$(ORU_IAM_TOKEN=bench-fixed-token-0001 median "$script")
keyed=$(median "$script")
printf '%-60s %s ms\n' "docker-credential-oru get, fixed IAM token, median" "$fixed"
printf '%-60s %s ms\n' "docker-credential-oru get, service account key, median" "$keyed"
