# Sourced by the benchmarks. instructions COMMAND...: the instructions the
# command runs (callgrind); inside PATTERN COMMAND...: only those run inside
# the functions that match the pattern. start_cloud DIR PROGRAM [ARGS...]
# starts a test cloud program that serves until its standard input closes
# (held open on file descriptor 3, closed by the caller's exit trap), waits
# for it, and sets `endpoint` and `ca` from what it prints. service_account_key DIR
# writes a key pair and the service account key file of it, keyed_profile
# DIR BUILD_DIR starts the test cloud that accepts it (below).
# system_roots DIR makes DIR a hashed directory of the system's roots with
# the test cloud's CA (`ca`) among them, as a user's roots are found when no
# roots file is set. folders_cloud DIR BUILD_DIR starts the test cloud with
# 10,000 folders to list (below).
start_cloud() {
  local dir=$1
  shift
  mkfifo "$dir/in"
  "$@" <"$dir/in" >"$dir/cloud.out" &
  exec 3>"$dir/in"
  for _ in $(seq 200); do
    grep -q '^ca-file=' "$dir/cloud.out" 2>/dev/null && break
    sleep 0.05
  done
  endpoint=$(sed -n 's/^endpoint=//p' "$dir/cloud.out")
  ca=$(sed -n 's/^ca-file=//p' "$dir/cloud.out")
}

system_roots() {
  local dir=$1
  mkdir "$dir"
  for f in /etc/ssl/certs/*.pem; do ln -s "$(readlink -f "$f")" "$dir/$(basename "$f")"; done
  cp "$ca" "$dir/test-cloud-ca.pem"
  openssl rehash "$dir"
}

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

inside() {
  local pattern=$1
  shift
  valgrind --tool=callgrind --toggle-collect="$pattern" --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

# service_account_key DIR: an RSA key pair (DIR/key.pem, DIR/pub.pem) and the
# service account key file of it (DIR/key.json, id "bench-key-1"), which a
# test cloud started with ORU_TESTCLOUD_KEY_ID=bench-key-1 and
# ORU_TESTCLOUD_PUBLIC_KEY_FILE=DIR/pub.pem accepts.
service_account_key() {
  local dir=$1
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$dir/key.pem" 2>/dev/null
  openssl pkey -in "$dir/key.pem" -pubout -out "$dir/pub.pem"
  python3 - "$dir" <<'PY'
import json, sys
work = sys.argv[1]
json.dump({"id": "bench-key-1", "service_account_id": "demo-service-account", "key_algorithm": "RSA_2048",
           "public_key": open(work + "/pub.pem").read(), "private_key": open(work + "/key.pem").read()},
          open(work + "/key.json", "w"))
PY
}

# keyed_profile DIR BUILD_DIR: the test cloud of BUILD_DIR accepting the key
# of service_account_key DIR, trusted through GRPC_DEFAULT_SSL_ROOTS_FILE_PATH,
# and the profile "keyed" (made active) that signs in with that key.
keyed_profile() {
  local dir=$1 build=$2
  service_account_key "$dir"
  ORU_TESTCLOUD_KEY_ID=bench-key-1 ORU_TESTCLOUD_PUBLIC_KEY_FILE="$dir/pub.pem" \
    start_cloud "$dir" "$build/tests/testcloud"
  export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
  "$build/oru" config profile create keyed >/dev/null 2>&1
  "$build/oru" config set endpoint "$endpoint" >/dev/null
  "$build/oru" config set service-account-key "$dir/key.json" >/dev/null
}

# folders_cloud DIR BUILD_DIR: the test cloud of BUILD_DIR with 10,000 folders
# in the cloud "bench-cloud" beside its own objects, trusted through
# GRPC_DEFAULT_SSL_ROOTS_FILE_PATH, with a fixed IAM token; `list` is the
# command (an array) that lists those folders. Fails unless a list of them
# all shows 10,000.
folders_cloud() {
  local dir=$1 build=$2 rows
  ORU_TESTCLOUD_BENCH_FOLDERS=10000 start_cloud "$dir" "$build/tests/testcloud"
  export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
  export ORU_IAM_TOKEN=bench-token
  list=("$build/oru" --endpoint "$endpoint" --cloud-id bench-cloud resource-manager folder list)
  rows=$("${list[@]}" --limit 0 --format json | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
  if [ "$rows" != 10000 ]; then
    echo "folder list showed $rows folders, not 10000" >&2
    return 1
  fi
}
