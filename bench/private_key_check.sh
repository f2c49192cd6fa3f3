#!/usr/bin/env bash
# CPU time and peak resident memory (GNU time) of the public-key check and the
# Base64 reader over large inputs, each refused before any call:
# `compute instance add-metadata --metadata-from-file ssh-keys=FILE` with
# 20,000 and 80,000 public-key lines (RSA keys, an armoured key in each line's
# options) and a last line holding an OpenSSH private key's body, and with a
# file of 16 MB of line ends before such a body, and with 1,000,000 lines
# each of whose first words opens quotes that run to the end; `kms
# asymmetric-encryption-crypto decrypt --inform base64` with 64 MB of base64
# ending in a character that is none. Both grow with the text alone: the
# 80,000 lines may cost at most five times the 20,000, the lines inside quotes
# less than a second, and no run may peak over four times its input and 40 MB.
#   tests/private_net.sh bench/private_key_check.sh [BUILD_DIR]
# ORU=PROGRAM measures another build of the tool instead of BUILD_DIR/oru.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
if [[ -z "${ORU:-}" ]]; then
  cmake --build "$build" --target oru >/dev/null
  ORU="$build/oru"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" <<'PY'
import base64, os, struct, sys
d = sys.argv[1]

def string(b):
    return struct.pack(">I", len(b)) + b

body = "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAAB\n"
option = 'command="echo -----BEGIN RSA PRIVATE KEY----- MIIE -----END RSA PRIVATE KEY-----"'
for lines in (20000, 80000):
    with open(os.path.join(d, f"keys-{lines}"), "w") as f:
        for i in range(lines):
            # 3072 bits, odd, its top bit set: an RSA key's modulus.
            modulus = b"\x00\xff" + i.to_bytes(4, "big") * 95 + b"\x00\x00\x01"
            blob = string(b"ssh-rsa") + string(b"\x01\x00\x01") + string(modulus)
            f.write(f"{option} ssh-rsa {base64.b64encode(blob).decode()} user-{i}@host-{i}\n")
        f.write(body)
with open(os.path.join(d, "line-ends"), "w") as f:
    f.write("\n" * (16 << 20) + body)
# Each line a backslash, a quote and an escaped line end: each line's first
# word opens quotes that run to the end, where every later line's backslash
# escapes its quote.
with open(os.path.join(d, "quoted-line-ends"), "w") as f:
    f.write('\\"\\n' * 1000000 + body)
with open(os.path.join(d, "ciphertext"), "wb") as f:
    f.write(base64.b64encode(os.urandom(48 << 20)) + b"!")
PY

# A home of its own: the run's trace log stays out of the user's.
export HOME="$dir"
fail=0
declare -A cpu
run() {
  local key=$1 name=$2 input=$3
  shift 3
  if /usr/bin/time -f "%U %S %M" -o "$dir/time" "$ORU" "$@" >/dev/null 2>"$dir/err"; then
    echo "$name: the run was not refused" >&2
    fail=1
  fi
  # The last line: a refused run's first says how it exited.
  read -r user sys kb < <(tail -n 1 "$dir/time")
  local size=$(($(stat -c %s "$input") / 1024))
  cpu[$key]=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  echo "$name: ${cpu[$key]} s cpu, $((kb / 1024)) MB peak, input $((size / 1024)) MB"
  if ((kb > 4 * size + 40 * 1024)); then
    echo "$name: over its memory budget" >&2
    fail=1
  fi
}
metadata() { run "$1" "$2" "$dir/$1" compute instance add-metadata --id instance-1 --metadata-from-file "ssh-keys=$dir/$1"; }
metadata keys-20000 "20,000 public-key lines"
metadata keys-80000 "80,000 public-key lines"
metadata line-ends "16 MB of line ends"
metadata quoted-line-ends "1,000,000 lines inside an option's quotes"
run ciphertext "64 MB of base64" "$dir/ciphertext" kms asymmetric-encryption-crypto decrypt --id key-1 \
  --ciphertext-file "$dir/ciphertext" --inform base64
awk -v a="${cpu[keys-20000]}" -v b="${cpu[keys-80000]}" 'BEGIN { exit !(b <= 5 * a + 0.05) }' ||
  { echo "80,000 lines cost more than five times 20,000" >&2; fail=1; }
awk -v c="${cpu[quoted-line-ends]}" 'BEGIN { exit !(c < 1) }' ||
  { echo "the lines inside an option's quotes cost a second or more" >&2; fail=1; }
exit $fail
