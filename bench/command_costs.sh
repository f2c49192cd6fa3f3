#!/usr/bin/env bash
# The instructions (callgrind) of the commands users run most, against the
# test cloud, one line each beside its budget: `oru version`, a folder get, a
# folder list per folder in each output format (the run over 10,000 folders
# less the run over 1,000, divided by the 9,000 between them), one cluster get
# of each managed database, an instance get and a service account get. Each
# get names its object by id, so it is one call; the clusters are made
# first through the tool itself, as a user makes them: in a network of two
# subnets, with the settings set of their version, hosts, a database and a
# user, and a few settings changed. A get's last column is its cost over the
# folder get's. With --check it fails when a figure is over its budget.
#   tests/private_net.sh bench/command_costs.sh [--check] [BUILD_DIR]
set -euo pipefail

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cmake --build "$build" --target oru testcloud >/dev/null
oru="$build/oru"

# The budgets, about 4 % above the highest of four runs on 2026-12-29 (their
# typical figure beside each): the noise of thread timing, up to 1.5 % from
# run to run, stays under them and a real regression does not.
declare -A budget=(
  ["oru version"]=3110000                       # 2.98 M
  ["resource-manager folder get"]=34600000      # 32.8 M
  ["folder list, per folder, text"]=13350       # 12,780
  ["folder list, per folder, json"]=15700       # 15,060
  ["folder list, per folder, yaml"]=15700       # 15,060
  ["managed-postgresql cluster get"]=57700000   # 55.3 M
  ["managed-mysql cluster get"]=41700000        # 39.9 M
  ["managed-sqlserver cluster get"]=38700000    # 36.8 M
  ["managed-clickhouse cluster get"]=46100000   # 43.6 M
  ["managed-mongodb cluster get"]=46900000      # 44.4 M
  ["managed-redis cluster get"]=40600000        # 38.9 M
  ["managed-kafka cluster get"]=38000000        # 36.3 M
  ["managed-greenplum cluster get"]=40700000    # 39.1 M
  ["managed-elasticsearch cluster get"]=38200000  # 36.5 M
  ["managed-opensearch cluster get"]=39100000   # 37.5 M
  ["compute instance get"]=42300000             # 40.0 M
  ["iam service-account get"]=34300000          # 32.9 M
)

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"
source "$here/start_cloud.sh"
folders_cloud "$work" "$build"
run=("$oru" --endpoint "$endpoint" --folder-id demo-folder)

# made ARGS...: runs the command that makes an object and prints its id.
made() {
  "${run[@]}" "$@" --format json | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])'
}

network=$(made vpc network create net-1)
subnet_a=$(made vpc subnet create subnet-a --network-id "$network" --zone zone-a --range 10.1.0.0/24)
subnet_b=$(made vpc subnet create subnet-b --network-id "$network" --zone zone-b --range 10.2.0.0/24)
hosts=(--host "zone-id=zone-a,subnet-id=$subnet_a" --host "zone-id=zone-b,subnet-id=$subnet_b")
parts=(--database name=db-1 --user name=user-1,password=password-1)
common=(--description "orders" --labels team=orders,env=production --environment production --network-id "$network")
disk=(--disk-size 20 --disk-type network-ssd)

declare -A cluster
cluster[postgresql]=$(made managed-postgresql cluster create pg-1 "${common[@]}" --postgresql-version 15 \
  --resource-preset s2.micro "${disk[@]}" "${hosts[@]}" "${parts[@]}" --backup-window-start 22:00:00)
cluster[mysql]=$(made managed-mysql cluster create my-1 "${common[@]}" --mysql-version 8.0 \
  --resource-preset s2.micro "${disk[@]}" "${hosts[@]}" "${parts[@]}" --backup-window-start 22:00:00)
cluster[sqlserver]=$(made managed-sqlserver cluster create sq-1 "${common[@]}" --sqlserver-version 2019std \
  --resource-preset s2.micro "${disk[@]}" "${hosts[@]}" "${parts[@]}" --confirm-payment)
cluster[clickhouse]=$(made managed-clickhouse cluster create ch-1 "${common[@]}" --version 23.8 \
  --clickhouse-resource-preset s2.micro --clickhouse-disk-size 20 --clickhouse-disk-type network-ssd \
  --host "type=clickhouse,zone-id=zone-a,subnet-id=$subnet_a" --host "type=clickhouse,zone-id=zone-b,subnet-id=$subnet_b" \
  "${parts[@]}")
cluster[mongodb]=$(made managed-mongodb cluster create mg-1 "${common[@]}" --mongodb-version 6.0 \
  --mongod-resource-preset s2.micro --mongod-disk-size 20 --mongod-disk-type network-ssd "${hosts[@]}" "${parts[@]}")
cluster[redis]=$(made managed-redis cluster create rd-1 "${common[@]}" --redis-version 7.0 \
  --resource-preset s2.micro --disk-size 16 "${hosts[@]}" --password password-12345 --max-memory-policy allkeys-lru)
cluster[kafka]=$(made managed-kafka cluster create kf-1 "${common[@]}" --version 3.5 --zone-ids zone-a,zone-b \
  --subnet-ids "$subnet_a,$subnet_b" --brokers-count 1 --resource-preset s2.micro "${disk[@]}" \
  --log-retention-hours 168 --num-partitions 3)
cluster[greenplum]=$(made managed-greenplum cluster create gp-1 "${common[@]}" --greenplum-version 6.22 \
  --zone-id zone-a --subnet-id "$subnet_a" --master-host-count 2 --segment-host-count 2 --segment-in-host 1 \
  --user-name admin-1 --user-password password-12345)
cluster[elasticsearch]=$(made managed-elasticsearch cluster create es-1 "${common[@]}" --version 8.11 \
  --edition platinum --datanode-resource-preset s2.micro --datanode-disk-size 20 --datanode-disk-type network-ssd \
  --host "type=datanode,zone-id=zone-a,subnet-id=$subnet_a" --host "type=datanode,zone-id=zone-b,subnet-id=$subnet_b" \
  --admin-password password-12345)
cluster[opensearch]=$(made managed-opensearch cluster create os-1 --description "orders" --labels team=orders \
  --environment production --network-id "$network" --version 2.11 --admin-password password-12345 \
  --opensearch-node-group "name=group-1,resource-preset-id=s2.micro,disk-size=21474836480,disk-type-id=network-ssd,hosts-count=2,zone-ids=[zone-a,zone-b],subnet-ids=[$subnet_a,$subnet_b],roles=data+manager" \
  --dashboards-node-group "name=dashboards-1,resource-preset-id=s2.micro,disk-size=10737418240,disk-type-id=network-ssd,hosts-count=1,zone-ids=zone-a,subnet-ids=$subnet_a")
settings=(
  "postgresql max_connections=200,work_mem=8388608,shared_buffers=1073741824"
  "mysql max_connections=200,innodb_buffer_pool_size=2147483648"
  "sqlserver max_degree_of_parallelism=4,cost_threshold_for_parallelism=50"
  "clickhouse max_connections=512,merge_tree.parts_to_throw_insert=600"
  "mongodb mongod.net.max_incoming_connections=512"
  "redis timeout=300"
)
for row in "${settings[@]}"; do
  db=${row%% *}
  "${run[@]}" "managed-$db" cluster update-config --id "${cluster[$db]}" --set "${row#* }" >/dev/null
done
instance=$(made compute instance create vm-1 --zone zone-a --cores 2 --memory 4 \
  --network-interface "subnet-id=$subnet_a,nat-ip-version=ipv4" --create-boot-disk image-id=image-1,size=20 \
  --metadata user-data=hello --labels team=orders)
account=$(made iam service-account create sa-1 --description "runs the nightly export")

over=0
# line NAME FIGURE [OF_FOLDER_GET]: one figure beside its budget.
line() {
  local mark=""
  if (($2 > ${budget[$1]})); then
    mark="  over budget"
    over=1
  fi
  printf '%-36s %14s %14s %8s%s\n' "$1" "$2" "${budget[$1]}" "${3:-}" "$mark"
}

printf '%-36s %14s %14s %8s\n' "command" "instructions" "budget" "of get"
line "oru version" "$(instructions "$oru" version)"
folder_get=$(instructions "${run[@]}" resource-manager folder get --id demo-folder)
line "resource-manager folder get" "$folder_get" "1.00"
for format in text json yaml; do
  many=$(instructions "${list[@]}" --limit 10000 --format "$format")
  few=$(instructions "${list[@]}" --limit 1000 --format "$format")
  line "folder list, per folder, $format" "$(((many - few) / 9000))"
done
# get NAME ARGS...: a get, and its cost over the folder get's.
declare -A got
get() {
  local name=$1
  shift
  got[$name]=$(instructions "${run[@]}" "$@")
  line "$name" "${got[$name]}" "$(echo "scale=2; ${got[$name]} / $folder_get" | bc)"
}
for db in postgresql mysql sqlserver clickhouse mongodb redis kafka greenplum elasticsearch opensearch; do
  get "managed-$db cluster get" "managed-$db" cluster get --id "${cluster[$db]}"
done
get "compute instance get" compute instance get --id "$instance"
get "iam service-account get" iam service-account get --id "$account"
printf '%-36s %14s\n' "postgresql get over mysql get" \
  "$(echo "scale=2; ${got[managed-postgresql cluster get]} / ${got[managed-mysql cluster get]}" | bc)"

if ((check && over)); then
  echo "a command costs more than its budget" >&2
  exit 1
fi
