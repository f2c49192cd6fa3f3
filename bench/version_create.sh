#!/usr/bin/env bash
# `serverless function version create --async --source-path` against the
# test cloud: a tree of about 2,000 source files (some 10 MB) whose archive
# stays just under the inline limit, timed next to `zip -r -9 -q` of the same
# tree (aim: at most 0.35 times zip's median); and trees of 64 MiB and
# 256 MiB of incompressible bytes in a few large files, in files of 1 MiB and
# in many small files, each of which must fail with the size message in
# under 0.5 s with a peak resident memory under 50 MB in every run.
#   bench/version_create.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cmake --build "$build" --target serverless_cloud oru >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"
source "$here/start_cloud.sh"
start_cloud "$work" "$build/bench/serverless_cloud"
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token

# Source text: lines of identifiers and numbers from a small vocabulary, the
# way code repeats itself, with enough variety to compress about 3:1.
python3 - "$work/src" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(1)
words = ["def", "return", "self", "value", "index", "result", "config", "request", "response", "handler",
         "import", "from", "class", "for", "in", "if", "else", "None", "True", "False", "items", "name"]
for d in range(40):
    os.makedirs(f"{root}/pkg{d}", exist_ok=True)
    for f in range(50):
        lines = []
        for _ in range(110):
            lines.append("    " + " ".join(rnd.choice(words) + (str(rnd.randrange(100)) if rnd.random() < 0.3 else "")
                                      for _ in range(rnd.randrange(3, 9))))
        with open(f"{root}/pkg{d}/mod{f}.py", "w") as out:
            out.write("\n".join(lines) + "\n")
PY
du -sb "$work/src" | awk '{printf "source tree: %.1f MB in ", $1 / 1e6}'
find "$work/src" -type f | wc -l | awk '{print $1 " files"}'
(cd "$work/src" && zip -r -9 -q "$work/ref.zip" .)
ls -l "$work/ref.zip" | awk '{print "zip -9 archive: " $5 " bytes (limit 3670016)"}'

create="$oru --endpoint $endpoint --folder-id folder-1 serverless function version create --function-id function-1 \
  --runtime python --entrypoint main.handler --async"
$create --source-path "$work/src" >/dev/null
hyperfine --warmup 1 --runs 5 --style none --export-json "$work/run.json" -N --output=null \
  "$create --source-path $work/src" "sh -c 'rm -f $work/z.zip; cd $work/src && zip -r -9 -q $work/z.zip .'" \
  >/dev/null 2>&1
python3 - "$work/run.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
oru, z = r[0]["median"], r[1]["median"]
print(f"version create --async: {oru * 1000:.0f} ms; zip -r -9 -q: {z * 1000:.0f} ms; ratio {oru / z:.2f}")
PY

# Incompressible trees: the size message, fast and small, in each of five runs.
mkdir "$work/big"
printf '%-28s %s\n' "incompressible tree" "seconds and peak MB of five runs"
for total in 64 256; do
  for files in 8 "$total" $((total * 16)); do
    tree="$work/big/$total-$files"
    mkdir "$tree"
    for i in $(seq "$files"); do head -c $((total * 1048576 / files)) /dev/urandom >"$tree/f$i"; done
    runs=""
    for _ in 1 2 3 4 5; do
      /usr/bin/time -f '%e %M' -o "$work/time" $create --source-path "$tree" >/dev/null 2>"$work/err" || true
      grep -q 'zip archive content exceeds the maximum size 3.5 MB' "$work/err" || {
        echo "no size message for $tree" >&2
        exit 1
      }
      runs="$runs $(tail -1 "$work/time" | awk '{printf "%s/%.1f", $1, $2 / 1024}')"
    done
    printf '%-28s%s\n' "$total MiB in $files files" "$runs"
    rm -rf "$tree"
  done
done
