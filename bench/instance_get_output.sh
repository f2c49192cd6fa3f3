#!/usr/bin/env bash
# The instructions (callgrind) of `compute instance get --full` of an
# instance whose metadata holds one long value of words and blanks (3 MB and
# 10 MB), in JSON and in YAML (the aim: YAML at most twice JSON), and what the
# YAML emitter and the trace log's checksum of the masked value spend in
# them. The output is discarded; the trace log is written as in every run.
#   bench/instance_get_output.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cmake --build "$build" --target compute_cloud oru >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"

# Words of two to nine letters, one blank between them, no line break.
for mb in 3 10; do
  python3 - "$work/text-$mb" "$mb" <<'PY'
import random, sys
rnd = random.Random(7)
size = int(sys.argv[2]) * 1000 * 1000
letters = "abcdefghijklmnopqrstuvwxyz"
words = ["".join(rnd.choice(letters) for _ in range(rnd.randrange(2, 10))) for _ in range(5000)]
out, n = [], 0
while n < size:
    w = rnd.choice(words)
    out.append(w)
    n += len(w) + 1
open(sys.argv[1], "w").write(" ".join(out)[:size].rstrip())
PY
done

source "$here/start_cloud.sh"
start_cloud "$work" "$build/bench/compute_cloud" "vm-3=$work/text-3" "vm-10=$work/text-10"
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token

printf '%-6s %-6s %14s %8s %14s %14s\n' "value" "format" "instructions" "of json" "emitter" "checksum"
for mb in 3 10; do
  get="$oru --endpoint $endpoint --folder-id bench-folder compute instance get --id vm-$mb --full"
  size=$($get --format json | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["metadata"]["user-data"]))')
  if [ "$size" -lt $((mb * 1000000 - 16)) ]; then
    echo "instance vm-$mb showed $size bytes of metadata" >&2
    exit 1
  fi
  json=$(instructions $get --format json)
  for format in json yaml; do
    all=$json emitter=-
    if [ "$format" = yaml ]; then
      all=$(instructions $get --format yaml)
      emitter=$(inside '*BlockEmitter::*' $get --format yaml)
    fi
    printf '%-6s %-6s %14s %8s %14s %14s\n' "$mb MB" "$format" "$all" "$(echo "scale=2; $all / $json" | bc)" \
      "$emitter" "$(inside '*Crc32c*' $get --format $format)"
  done
done
