#!/usr/bin/env bash
# Peak memory (maximum resident set, /usr/bin/time) and wall time of the
# commands that read a large YAML file whole, each beside the same command
# reading a small one: an instance-group specification (create's private-key
# check) of 600,000 list items (2.4 MB) and of 16 MiB, a kubeconfig of 16 MiB
# (get-credentials reads it before it asks for the cluster) and a profiles
# file of 16 MiB, once in the shape the tool writes and once in one that only
# the YAML parser reads (`config list`). Then texts whose anchors and aliases
# name large nodes, each read by a command and by python3's yaml module (its
# C loader) beside it: a 1 MiB text named by 300 aliases, and by 3,000 and
# 30,000; a list of 300,000 items under 100 nested anchors and no alias, and
# of 3 and 30 million; a payload, a profiles file and an instance group of
# such aliases, and a chain of 300 merges. The tool's peak memory stays
# within a small multiple of the text, never of its aliases times what they
# name; every run is bounded to 8 GiB of address space. The calls go to the
# test cloud; each line ends with the first line the command wrote to
# standard error.
#   tests/private_net.sh bench/yaml_memory.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cmake --build "$build" --target oru testcloud >/dev/null
oru="$build/oru"

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.config/zarvok-cloud"
source "$here/start_cloud.sh"
start_cloud "$work" "$build/tests/testcloud"
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$ca"
export ORU_IAM_TOKEN=bench-token
cloud=(--endpoint "$endpoint" --folder-id demo-folder)

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
limit = 16 << 20

def filled(head, line, size=limit):
    parts, total, i = [head], len(head), 0
    while True:
        text = line(i)
        if total + len(text) > size:
            return "".join(parts)
        parts.append(text)
        total += len(text)
        i += 1

template = "instance_template:\n  metadata:\n    ssh-keys: user-1:ssh-ed25519 AAAA user-1\n"
open(work + "/group-small.yaml", "w").write(template)
open(work + "/kubeconfig-small", "w").write("apiVersion: v1\nkind: Config\nclusters: []\n")
open(work + "/profiles-small.yaml", "w").write("current: p-000000\nprofiles:\n  p-000000:\n    cloud-id: cloud-1\n")
open(work + "/group-items.yaml", "w").write(template + "items:\n" + "- a\n" * 600000)
open(work + "/group-16m.yaml", "w").write(
    filled(template + "zones:\n", lambda i: "- zone_id: zone-%06d\n  name: name-%06d\n" % (i, i)))
open(work + "/kubeconfig", "w").write(filled(
    "apiVersion: v1\nkind: Config\nclusters:\n",
    lambda i: "- name: c-%06d\n  cluster:\n    server: https://c-%06d.example:6443\n" % (i, i), limit - 200))
open(work + "/profiles-written.yaml", "w").write(filled(
    "current: p-000000\nprofiles:\n", lambda i: "  p-%06d:\n    cloud-id: cloud-%06d\n" % (i, i), limit - 60000))
# An escape in a quoted value: outside the shape the tool writes.
open(work + "/profiles-parsed.yaml", "w").write(filled(
    "current: p-000000\nprofiles:\n", lambda i: '  p-%06d:\n    cloud-id: "cloud-\\x41%06d"\n' % (i, i),
    limit - 60000))
PY

# measure NAME COMMAND...: the command's peak resident memory and wall time.
measure() {
  local name=$1
  shift
  (ulimit -v $((8 << 20)) && exec /usr/bin/time -f '%M %e' -o "$work/time" "$@") >/dev/null 2>"$work/err" || true
  read -r kb seconds < <(tail -n 1 "$work/time")
  printf '%-48s %8.1f MiB %7.2f s  %.50s\n' "$name" "$(echo "$kb / 1024" | bc -l)" "$seconds" \
    "$(head -n 1 "$work/err")"
}

# size FILE: its size in MiB.
size() { printf '%.1f MiB' "$(echo "$(stat -c %s "$1") / 1048576" | bc -l)"; }

group=("$oru" "${cloud[@]}" compute instance-group create --file)
kubeconfig=("$oru" "${cloud[@]}" k8s cluster get-credentials c-1 --external --kubeconfig)
# profiles NAME FILE: `config list` with FILE as the profiles file, which
# the commands after it do not read.
profiles() {
  cp "$2" "$HOME/.config/zarvok-cloud/config.yaml"
  measure "$1" "$oru" config list
  rm "$HOME/.config/zarvok-cloud/config.yaml"
}

measure "instance group, small" "${group[@]}" "$work/group-small.yaml"
measure "instance group, 600,000 items ($(size "$work/group-items.yaml"))" "${group[@]}" "$work/group-items.yaml"
measure "instance group ($(size "$work/group-16m.yaml"))" "${group[@]}" "$work/group-16m.yaml"
measure "kubeconfig, small" "${kubeconfig[@]}" "$work/kubeconfig-small"
measure "kubeconfig ($(size "$work/kubeconfig"))" "${kubeconfig[@]}" "$work/kubeconfig"
profiles "profiles, small" "$work/profiles-small.yaml"
profiles "profiles, as written ($(size "$work/profiles-written.yaml"))" "$work/profiles-written.yaml"
profiles "profiles, parsed ($(size "$work/profiles-parsed.yaml"))" "$work/profiles-parsed.yaml"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
mib = "n" * (1 << 20)
for count in (300, 3000, 30000):
    open(work + "/named-%d.yaml" % count, "w").write(
        'name: &a "%s"\ndescription: [%s]\n' % (mib, ", ".join(["*a"] * count)))
for items in (300000, 3000000, 30000000):
    open(work + "/nested-%d.yaml" % items, "w").write(
        "name: transfer-1\ndescription: " + "".join("&l%d [" % i for i in range(100)) +
        ", ".join(["x"] * items) + "]" * 100 + "\n")
open(work + "/payload.yaml", "w").write(
    '[{key: k0, text_value: &a "%s"}%s]\n' % (mib, "".join(", {key: k%d, text_value: *a}" % i for i in range(1, 300))))
open(work + "/profiles-named.yaml", "w").write(
    'current: p-1\nprofiles:\n  p-1:\n    cloud-id: &a "%s"\n    folder-id: [%s]\n' % (mib, ", ".join(["*a"] * 300)))
open(work + "/group-chain.yaml", "w").write(
    "instance_template:\n  platform_id: platform-1\nm0: &m0 {k0: 1}\n" +
    "".join("m%d: &m%d {<<: *m%d, k%d: 1}\n" % (i, i, i - 1, i) for i in range(1, 300)))
PY

# read NAME FILE: the command and python3 reading FILE.
python_read=(python3 -c 'import sys, yaml; yaml.load(open(sys.argv[1], "rb"), Loader=yaml.CSafeLoader)')
transfer=("$oru" "${cloud[@]}" zedoradeduve transfer create --file)
read_both() {
  measure "$1 ($(size "$2"))" "${transfer[@]}" "$2"
  measure "  python3" "${python_read[@]}" "$2"
}
read_both "1 MiB text, 300 aliases" "$work/named-300.yaml"
read_both "1 MiB text, 3,000 aliases" "$work/named-3000.yaml"
read_both "1 MiB text, 30,000 aliases" "$work/named-30000.yaml"
read_both "300,000 items, 100 anchors" "$work/nested-300000.yaml"
read_both "3,000,000 items, 100 anchors" "$work/nested-3000000.yaml"
read_both "30,000,000 items, 100 anchors" "$work/nested-30000000.yaml"
measure "payload of 300 aliases ($(size "$work/payload.yaml"))" \
  "$oru" "${cloud[@]}" safebin secret create --name secret-1 --payload - <"$work/payload.yaml"
measure "  python3" "${python_read[@]}" "$work/payload.yaml"
profiles "profiles of 300 aliases ($(size "$work/profiles-named.yaml"))" "$work/profiles-named.yaml"
measure "  python3" "${python_read[@]}" "$work/profiles-named.yaml"
measure "instance group, 300 merges ($(size "$work/group-chain.yaml"))" "${group[@]}" "$work/group-chain.yaml"
measure "  python3" "${python_read[@]}" "$work/group-chain.yaml"
