#!/usr/bin/env bash
# What a text or a list costs beside its size, side by side in one run: the
# instructions (callgrind) and the peak resident memory (GNU time) of
# - `compute instance list` of 1,000 and of 4,000 instances that each hold
#   two metadata values, which the logs mask (4,000 within 4.5 times 1,000);
# - `logging write --json-file` of a 16 MiB payload beside python3's
#   json.load of the same file, in three shapes: a list of {"a":1} objects,
#   one object of a million members in no order, and a list of objects of 40
#   members (instructions at most twice python3's; peak memory at most
#   python3's for the first two, and 1.35 times it for the objects of 40
#   members: their wire form, each number a double under its tag and each
#   name under two heads, is 2.25 times their text, 38 MB, which the run
#   holds whole while it reads the text, 17 MB, above the 31 MB the run
#   takes before any payload, 26 MB of which are the program's own pages:
#   85 MB, 1.16 times python3's 73 MB, before the payload is logged as text
#   or sent, lent to the call rather than copied);
# - `kms symmetric-crypto encrypt --plaintext-file` of 1 MiB and of 4 MiB
#   (4 MiB within 4.5 times 1 MiB, and its peak at most 4.5 bytes more for
#   each byte more of the text: the file, the request, its wire form, the
#   reply and what is written, each near the text's size);
# - `zedoradeduve transfer create --file` of a chain of merges of 300 keys
#   and of 1,200, "aN: &aN {<<: *aN-1, k0: vN, ..., k3: vN}", each link
#   giving again the four keys it merges (1,200 within 4.5 times 300); then,
#   told only, a chain whose links each add four keys of their own, which
#   resolves to a document of the square of its length;
# - `compute instance-group create --file` of 2,000 and of 8,000 disks in a
#   list, "- &dN {<<: *dN-1, name: nN, disk_id: xN}", each overriding what
#   it merges (8,000 within 4.5 times 2,000);
# - `safebin secret create --payload -` of 10,000 and of 40,000 entries whose
#   values share their pieces ("value-0000001-secret"), each a secret of the
#   run (40,000 within 4.5 times 10,000);
# - `kms symmetric-crypto encrypt --plaintext-file` of 300 and of 1,200
#   private keys in their armour, each registered by its bytes (1,200 within
#   4.5 times 300, and its peak at most 1.5 times that of as much Base64);
# - the same of 5,000 and of 20,000 armour openings without their end, each
#   a short body of its own (20,000 within 4.5 times 5,000).
# The calls go to the test cloud; a run the cloud refuses (the payload is
# larger than it takes, the transfer's keys name no field) costs what the
# tool did up to the refusal. With --check it fails when a figure is past its
# bound, naming each.
#   tests/private_net.sh bench/text_costs.sh [--check] [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
check=0
build=$here/../build
for arg in "$@"; do
  case $arg in
    --check) check=1 ;;
    *) build=$arg ;;
  esac
done
build=$(cd "$build" && pwd)
cmake --build "$build" --target oru compute_cloud >/dev/null
oru="$build/oru"
# The interpreter itself, not a launcher script in front of it.
python=$(python3 -c 'import sys; print(sys.executable)')

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
source "$here/start_cloud.sh"
start_cloud "$work" "$build/bench/compute_cloud" --instances=4000
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token
run=("$oru" --endpoint "$endpoint" --folder-id demo-folder)

"$python" - "$work" <<'PY'
import base64, os, random, sys
work = sys.argv[1]
objects = (16 << 20) // len('{"a":1},')
open(work + "/payload.json", "w").write('{"items": [' + ",".join(['{"a":1}'] * objects) + "]}")
member = '"m%07d":"v"'
order = list(range((16 << 20) // (len(member % 0) + 1)))
random.Random(7).shuffle(order)
open(work + "/members.json", "w").write("{" + ",".join(member % i for i in order) + "}")
forty = "{" + ",".join('"k%02d":1' % j for j in range(40)) + "}"
open(work + "/forty.json", "w").write('{"items": [' + ",".join([forty] * ((16 << 20) // (len(forty) + 1))) + "]}")
# Bytes of no pattern, the same in every run: what the logs search in them
# costs the same each time.
for mib in (1, 4):
    open(work + "/plain-%d" % mib, "wb").write(random.Random(mib).randbytes(mib << 20))

def chain(links, keys):
    return "".join("a%d: &a%d {%s%s}\n" % (i, i, "<<: *a%d, " % (i - 1) if i else "", keys(i)) for i in range(links))

for keys in (300, 1200):
    open(work + "/again-%d.yaml" % keys, "w").write(
        chain(keys // 4, lambda i: ", ".join("k%d: v%d" % (j, i) for j in range(4))))
for links in (75, 300):
    open(work + "/adding-%d.yaml" % links, "w").write(
        chain(links, lambda i: ", ".join("k%d: v" % (4 * i + j) for j in range(4))))
for disks in (2000, 8000):
    open(work + "/disks-%d.yaml" % disks, "w").write(
        "name: group-1\ninstance_template:\n  secondary_disk_specs:\n    - &d0 {name: n0, disk_id: x0}\n" +
        "".join("    - &d%d {<<: *d%d, name: n%d, disk_id: x%d}\n" % (i, i - 1, i, i) for i in range(1, disks)))

for entries in (10000, 40000):
    open(work + "/entries-%d.json" % entries, "w").write(
        "[" + ",".join('{"key":"k%d","text_value":"value-%07d-secret"}' % (i, i) for i in range(entries)) + "]")
# Private keys of an RSA key's size, their bytes of no pattern; and as much
# Base64 text of no key.
draw = random.Random(7)
def armoured(der):
    body = base64.b64encode(der).decode()
    return ("-----BEGIN PRIVATE KEY-----\n" + "".join(body[i:i + 64] + "\n" for i in range(0, len(body), 64)) +
            "-----END PRIVATE KEY-----\n")
for keys in (300, 1200):
    open(work + "/keys-%d.pem" % keys, "w").write("".join(armoured(draw.randbytes(1218)) for _ in range(keys)))
size = os.path.getsize(work + "/keys-1200.pem")
open(work + "/base64-1200.txt", "wb").write(base64.encodebytes(draw.randbytes(size * 3 // 4))[:size])
for openings in (5000, 20000):
    open(work + "/openings-%d.pem" % openings, "w").write("-----BEGIN PRIVATE KEY-----\nAAAA\n" * openings)
PY

# peak COMMAND...: the command's peak resident memory, in KiB.
peak() {
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time"
}

declare -A ins kib
# measure NAME COMMAND...: the command's instructions and peak memory, its
# standard input the file $input names (none where it is empty).
input=/dev/null
measure() {
  local name=$1
  shift
  ins[$name]=$(instructions "$@" <"$input" || true)
  kib[$name]=$(peak "$@" <"$input")
  printf '%-44s %15s %10s\n' "$name" "${ins[$name]}" "${kib[$name]}"
}

key=$("${run[@]}" kms symmetric-key create --name key-1 --format json |
  "$python" -c 'import json,sys; print(json.load(sys.stdin)["id"])')

printf '%-44s %15s %10s\n' "command" "instructions" "peak KiB"
list=("${run[@]}" --folder-id list-folder compute instance list)
measure "instance list, 1,000 instances" "${list[@]}" --limit 1000
measure "instance list, 4,000 instances" "${list[@]}" --limit 4000
for shape in payload members forty; do
  measure "logging write, 16 MiB $shape" "${run[@]}" logging write --group-id group-1 --message m \
    --json-file "$work/$shape.json"
  measure "  python3 json.load, $shape" "$python" -c 'import json, sys; json.load(open(sys.argv[1]))' \
    "$work/$shape.json"
done
for mib in 1 4; do
  measure "kms encrypt, $mib MiB" "${run[@]}" kms symmetric-crypto encrypt --id "$key" \
    --plaintext-file "$work/plain-$mib" --ciphertext-file "$work/cipher-$mib"
done
transfer=("${run[@]}" zedoradeduve transfer create --file)
for keys in 300 1200; do measure "merge chain, $keys keys" "${transfer[@]}" "$work/again-$keys.yaml"; done
for links in 75 300; do
  measure "  adding keys, $links links ($((4 * links)) keys)" "${transfer[@]}" "$work/adding-$links.yaml"
done
for disks in 2000 8000; do
  measure "instance group, $disks merged disks" "${run[@]}" compute instance-group create --file \
    "$work/disks-$disks.yaml"
done
for entries in 10000 40000; do
  input="$work/entries-$entries.json"
  measure "safebin secret create, $entries entries" "${run[@]}" safebin secret create --name s1 --payload -
done
input=/dev/null
encrypt=("${run[@]}" kms symmetric-crypto encrypt --id "$key" --ciphertext-file "$work/cipher")
for keys in 300 1200; do measure "kms encrypt, $keys private keys" "${encrypt[@]}" --plaintext-file "$work/keys-$keys.pem"; done
measure "  as much Base64" "${encrypt[@]}" --plaintext-file "$work/base64-1200.txt"
for openings in 5000 20000; do
  measure "kms encrypt, $openings openings" "${encrypt[@]}" --plaintext-file "$work/openings-$openings.pem"
done

echo
failed=()
# ratio A B: A over B, to two places.
ratio() { echo "scale=2; $1 / $2" | bc; }
# bound NAME FIGURE LIMIT: a figure beside its bound, failed when past it.
bound() {
  local mark=""
  if (($(echo "$2 > $3" | bc))); then
    mark="  past its bound"
    failed+=("$1")
  fi
  printf '%-52s %10s %10s%s\n' "$1" "$2" "$3" "$mark"
}
printf '%-52s %10s %10s\n' "bound" "figure" "limit"
bound "instance list, 4,000 over 1,000 instances" \
  "$(ratio "${ins[instance list, 4,000 instances]}" "${ins[instance list, 1,000 instances]}")" 4.5
declare -A peak_limit=([payload]=1 [members]=1 [forty]=1.35)
for shape in payload members forty; do
  bound "logging write $shape, peak over python3's" \
    "$(ratio "${kib[logging write, 16 MiB $shape]}" "${kib[  python3 json.load, $shape]}")" "${peak_limit[$shape]}"
  bound "logging write $shape, instructions over python3's" \
    "$(ratio "${ins[logging write, 16 MiB $shape]}" "${ins[  python3 json.load, $shape]}")" 2
done
bound "kms encrypt, 4 MiB over 1 MiB" "$(ratio "${ins[kms encrypt, 4 MiB]}" "${ins[kms encrypt, 1 MiB]}")" 4.5
bound "kms encrypt, peak bytes more for each byte more" \
  "$(ratio "$((kib[kms encrypt, 4 MiB] - kib[kms encrypt, 1 MiB]))" 3072)" 4.5
bound "merge chain, 1,200 over 300 keys" \
  "$(ratio "${ins[merge chain, 1200 keys]}" "${ins[merge chain, 300 keys]}")" 4.5
bound "instance group, 8,000 over 2,000 merged disks" \
  "$(ratio "${ins[instance group, 8000 merged disks]}" "${ins[instance group, 2000 merged disks]}")" 4.5
bound "safebin secret create, 40,000 over 10,000 entries" \
  "$(ratio "${ins[safebin secret create, 40000 entries]}" "${ins[safebin secret create, 10000 entries]}")" 4.5
bound "kms encrypt, 1,200 over 300 private keys" \
  "$(ratio "${ins[kms encrypt, 1200 private keys]}" "${ins[kms encrypt, 300 private keys]}")" 4.5
bound "kms encrypt, peak of keys over as much Base64's" \
  "$(ratio "${kib[kms encrypt, 1200 private keys]}" "${kib[  as much Base64]}")" 1.5
bound "kms encrypt, 20,000 over 5,000 openings" \
  "$(ratio "${ins[kms encrypt, 20000 openings]}" "${ins[kms encrypt, 5000 openings]}")" 4.5

if ((check && ${#failed[@]} > 0)); then
  printf 'past its bound: %s\n' "${failed[@]}" >&2
  exit 1
fi
