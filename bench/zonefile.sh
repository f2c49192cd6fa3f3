#!/usr/bin/env bash
# Wall time and peak resident memory (GNU time) of converting a generated
# zone of 100,000 records (A, AAAA, MX and TXT over 30,000 owners) to
# Terraform text; it must stay under 1 s and 200 MB.
#   bench/zonefile.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir/zone.db" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("$ORIGIN bench.test.\n$TTL 3600\n@ IN SOA ns admin 1 2 3 4 5\n@ IN NS ns\n")
    kinds = ["A 192.0.2.{}", "AAAA 2001:db8::{:x}", "MX 10 mail{}", 'TXT "owner {} ; text"']
    for i in range(100000):
        owner = i % 30000
        f.write(f"host{owner} IN " + kinds[(i // 30000) % 4].format(i % 250) + "\n")
PY

cmake --build "$build" --target oru >/dev/null
# A home of its own (after the build, which keeps its compiler cache under
# the real one): the run's trace log stays out of the user's.
export HOME="$dir"
/usr/bin/time -f "%e %M" -o "$dir/time" "$build/oru" dns bind-file migrate-to-terraform "$dir/zone.db" >"$dir/out.tf"
read -r wall kb <"$dir/time"
blocks=$(grep -c '^resource' "$dir/out.tf")
echo "zone file of 100000 records: ${wall} s, $((kb / 1024)) MB peak, ${blocks} blocks"
awk -v w="$wall" -v k="$kb" 'BEGIN { exit !(w < 1.0 && k < 200 * 1024) }' || { echo "over budget" >&2; exit 1; }
