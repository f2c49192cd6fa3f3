#!/usr/bin/env bash
# iot mqtt publish against a local mosquitto over TLS with a client
# certificate: the median wall time of one message (hyperfine), and the wall
# time of 10,000 standard-input lines at qos 1.
#   bench/mqtt_publish.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
oru="$build/oru"
work=$(mktemp -d)
trap 'kill "$broker" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 1 -subj /CN=bench-ca 2>/dev/null
for name in server client; do
  openssl req "${ec[@]}" -keyout $name.key -out $name.csr -subj /CN=$name-1 2>/dev/null
  echo "subjectAltName=IP:127.0.0.1" >$name.ext
  openssl x509 -req -in $name.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out $name.pem -days 1 \
    -extfile $name.ext 2>/dev/null
done
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >mosquitto.conf <<CONF
user $(id -un)
persistence false
listener $port 127.0.0.1
cafile $work/ca.pem
certfile $work/server.pem
keyfile $work/server.key
require_certificate true
use_identity_as_username true
CONF
mosquitto -c mosquitto.conf >mosquitto.log 2>&1 &
broker=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
  sleep 0.05
done

export HOME="$work" ORU_TEST_MQTT_CA_FILE="$work/ca.pem"
mkdir -p .config/zarvok-cloud
printf 'profiles:\n  default:\n    folder-id: bench-folder\n    mqtt: 127.0.0.1:%s\n' "$port" >.config/zarvok-cloud/config.yaml
publish=("$oru" iot mqtt publish --cert "$work/client.pem" --key "$work/client.key" -t bench/1)

hyperfine --warmup 3 --runs 30 --style none --export-json run.json -N "${publish[*]} -m x" >/dev/null 2>&1
median=$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' run.json)
seq 10000 >lines
start=$(date +%s%N)
"${publish[@]}" -q 1 --stdin <lines
lines_ms=$(( ($(date +%s%N) - start) / 1000000 ))
printf '%-48s %s ms\n' "publish -m x, median" "$median"
printf '%-48s %s ms\n' "10,000 --stdin lines at qos 1" "$lines_ms"
