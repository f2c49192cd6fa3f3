#!/usr/bin/env bash
# Instructions (callgrind) of a folder list against the test cloud by where
# the roots come from: one roots file (the test cloud's CA); the system's
# roots in a hashed directory with no roots file, as a user's runs have them;
# the system's bundle as a roots file; and --insecure. With --check it fails
# unless the system's roots cost at most 1.2 times one roots file.
#   tests/private_net.sh bench/roots.sh [--check] [BUILD_DIR]
set -euo pipefail

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
oru="$build/oru"
home=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home"
export ORU_IAM_TOKEN=bench-token
# Only what each row sets names the roots.
unset GRPC_DEFAULT_SSL_ROOTS_FILE_PATH SSL_CERT_DIR

source "$here/start_cloud.sh"
start_cloud "$home" "$build/tests/testcloud"

# The system's roots with the test cloud's CA among them, hashed and as one bundle.
roots="$home/system-roots"
system_roots "$roots"
cat /etc/ssl/certs/ca-certificates.crt "$ca" >"$home/bundle.pem"

list=("$oru" --endpoint "$endpoint" --cloud-id demo-cloud resource-manager folder list)
# count [VAR=VALUE...] [-- EXTRA_ARGS...]: the instructions of the folder list
# with those variables set, or "fails" when the list does not succeed.
count() {
  local vars=()
  while (($#)) && [[ "$1" != "--" ]]; do vars+=("$1"); shift; done
  (($#)) && shift
  if ! env "${vars[@]}" "${list[@]}" "$@" >/dev/null 2>&1; then
    echo fails
    return
  fi
  (
    for v in "${vars[@]}"; do export "$v"; done
    instructions "${list[@]}" "$@"
  )
}
one=$(count GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca")
system=$(count SSL_CERT_DIR="$roots")
bundle=$(count GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$home/bundle.pem")
insecure=$(count -- --insecure)

printf '%-44s %14s\n' "folder list, roots from" "instructions"
printf '%-44s %14s\n' "one roots file" "$one" "the system's hashed directory" "$system" \
  "the system's bundle as a roots file" "$bundle" "--insecure (none)" "$insecure"
if [[ "$system" == fails || "$one" == fails ]]; then
  ratio=inf
  echo "system roots / one roots file: a run failed"
else
  ratio=$(echo "$system / $one" | bc -l)
  printf 'system roots / one roots file: %.2f\n' "$ratio"
fi
if ((check)) && { [[ "$ratio" == inf ]] || (($(echo "$ratio > 1.2" | bc -l))); }; then
  echo "the system's roots cost more than 1.2 times one roots file" >&2
  exit 1
fi
