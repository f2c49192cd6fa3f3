#!/usr/bin/env bash
# The instructions (callgrind) of one `resource-manager folder get` against the
# test cloud, with a three-line profile, by where the roots come from (one
# roots file; the system's hashed directory, as a user's runs have them), and
# what its parts cost: the TLS handshake, the tool's check of the server's
# chain, the rest of the connection's set-up (credentials, TLS context,
# channel, connect), the request (the call with its interceptors and trace-log
# records), the output, the profile's reading; the rest is start-up and
# what the run does around them.
#   tests/private_net.sh bench/folder_get.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
oru="$build/oru"
home=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home"
export ORU_IAM_TOKEN=bench-token
unset GRPC_DEFAULT_SSL_ROOTS_FILE_PATH SSL_CERT_DIR
mkdir -p "$home/.config/zarvok-cloud" && printf 'profiles:\n  default:\n    folder-id: demo-folder\n' >"$home/.config/zarvok-cloud/config.yaml"

source "$here/start_cloud.sh"
start_cloud "$home" "$build/tests/testcloud"
roots="$home/system-roots"
system_roots "$roots"

get=("$oru" --endpoint "$endpoint" resource-manager folder get demo-folder)
if ! GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca" "${get[@]}" >/dev/null; then
  echo "the folder get fails" >&2
  exit 1
fi

# part VAR=VALUE PATTERN: the instructions inside the functions that match.
part() {
  local var=$1 pattern=$2
  (export "$var"; inside "$pattern" "${get[@]}")
}

printf '%-44s %14s %14s\n' "folder get" "one roots file" "hashed dir"
row() {
  printf '%-44s %14s %14s\n' "$1" "$2" "$3"
}
file_var="GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=$ca"
dir_var="SSL_CERT_DIR=$roots"
total_file=$(export "$file_var"; instructions "${get[@]}")
total_dir=$(export "$dir_var"; instructions "${get[@]}")
row "whole run" "$total_file" "$total_dir"
declare -A got
for p in "handshake:*ssl_handshaker_next*" "chain check:*ServerChainCheck::Verify*" "dial:*grpcclient::Dial(*" \
    "request:*ChannelConn::Invoke*" "output:*DepsImpl::Encode(*" "profile:*config::Loader::Load()*"; do
  got[${p%%:*} file]=$(part "$file_var" "${p#*:}")
  got[${p%%:*} dir]=$(part "$dir_var" "${p#*:}")
done
for where in file dir; do
  got[set-up $where]=$((${got[dial $where]} - ${got[handshake $where]} - ${got[chain check $where]}))
done
row "  TLS handshake" "${got[handshake file]}" "${got[handshake dir]}"
row "  the server chain's check" "${got[chain check file]}" "${got[chain check dir]}"
row "  connection set-up (the rest of the dial)" "${got[set-up file]}" "${got[set-up dir]}"
row "  request" "${got[request file]}" "${got[request dir]}"
row "  output" "${got[output file]}" "${got[output dir]}"
row "  profile" "${got[profile file]}" "${got[profile dir]}"
rest_file=$((total_file - ${got[dial file]} - ${got[request file]} - ${got[output file]} - ${got[profile file]}))
rest_dir=$((total_dir - ${got[dial dir]} - ${got[request dir]} - ${got[output dir]} - ${got[profile dir]}))
row "  start-up and the rest" "$rest_file" "$rest_dir"
