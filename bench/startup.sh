#!/usr/bin/env bash
# Counts the instructions that start-up costs, with callgrind: the real oru
# and four probes (no schemas; one synthetic message and ORU_BENCH_MESSAGES of
# them registered on first use; the latter registered at start-up as protoc
# emits them). With --check it fails unless start-up stays flat from one
# message to many, and unless oru is non-PIE and needs only glibc.
#   bench/startup.sh [--check] [BUILD_DIR]
set -euo pipefail

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}

cmake --build "$build" --target bench_probes >/dev/null
if ! cmake --build "$build" --target oru >/dev/null; then
  echo "oru does not build" >&2
  exit 1
fi

# Instructions from the first to the last of a run of "$@".
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

messages=$(grep -h '^message Resource' "$build"/bench/synthetic/bench/synthetic/v1/*.proto | wc -l)
oru=$(instructions "$build/oru" --version)
none=$(instructions "$build/bench/startup_probe_none")
one=$(instructions "$build/bench/startup_probe_one")
lazy=$(instructions "$build/bench/startup_probe_lazy")
eager=$(instructions "$build/bench/startup_probe_eager")

printf '%-40s %15s\n' "program (start-up only)" "instructions"
printf '%-40s %15s\n' "oru --version" "$oru"
printf '%-40s %15s\n' "probe, no schemas" "$none"
printf '%-40s %15s\n' "probe, 1 message on first use" "$one"
printf '%-40s %15s\n' "probe, $messages messages on first use" "$lazy"
printf '%-40s %15s\n' "probe, $messages messages at start-up" "$eager"
if ((messages > 1)); then
  printf 'per further message: %d on first use, %d at start-up\n' \
    $(((lazy - one) / (messages - 1))) $(((eager - one) / (messages - 1)))
fi

echo
echo "oru: $(file -b "$build/oru" | cut -d, -f1-2)"
ldd "$build/oru" | sed 's/^/  /'

if ((check)); then
  status=0
  # What is left per message is GCC registering the (empty) destructor of each
  # default instance with atexit, some 400 instructions; registering its file
  # at start-up would cost some 36,000.
  if ((lazy - one > 1000 * messages)); then
    echo "FAIL: start-up grows with the schemas" >&2
    status=1
  fi
  if file -b "$build/oru" | grep -q 'pie executable'; then
    echo "FAIL: oru is position-independent" >&2
    status=1
  fi
  if ldd "$build/oru" | grep -v -E 'linux-vdso|ld-linux|lib(c|m|pthread|dl|rt)\.so' | grep -q .; then
    echo "FAIL: oru needs shared libraries beyond glibc" >&2
    status=1
  fi
  exit $status
fi
