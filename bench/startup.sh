#!/usr/bin/env bash
# Counts the instructions that start-up costs, with callgrind, and the peak
# resident memory (GNU time): the real oru (version, root help, a group's
# help), oru with synthetic command groups after its own (none, all of them,
# all made up front as if every constructor built its whole tree), and four
# schema probes (no schemas; one synthetic message and ORU_BENCH_MESSAGES of
# them registered on first use; the latter registered at start-up as protoc
# emits them). With --check it fails unless start-up stays flat from one
# message to many and from no synthetic group to many, unless `oru version`
# stays under its budget, and unless oru is non-PIE and needs only glibc.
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

# A home of its own: no profile, no update check, trace logs kept apart.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"

# Instructions from the first to the last of a run of "$@".
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

# Peak resident memory of a run of "$@", in KiB.
peak() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}

row() {
  printf '%-48s %15s %10s\n' "$@"
}

printf '%-48s %15s %10s\n' "program (start-up only)" "instructions" "peak KiB"
oru_version=$(instructions "$build/oru" version)
row "oru version" "$oru_version" "$(peak "$build/oru" version)"
row "oru --help" "$(instructions "$build/oru" --help)" "$(peak "$build/oru" --help)"
row "oru iam --help" "$(instructions "$build/oru" iam --help)" "$(peak "$build/oru" iam --help)"
row "oru --version" "$(instructions "$build/oru" --version)" "$(peak "$build/oru" --version)"

# The same tool with synthetic groups after its own.
probe="$build/bench/startup_groups_probe"
groups=$(grep -c '^Command Group[0-9]*()' "$build/bench/synthetic_groups.cc")
commands=$(($(grep -c '\.bind_runner = ' "$build/bench/synthetic_groups.cc") / groups))
no_groups=$(ORU_BENCH_GROUPS=0 instructions "$probe" version)
all_groups=$(ORU_BENCH_GROUPS=$groups instructions "$probe" version)
echo
row "oru version, no synthetic group" "$no_groups" "$(ORU_BENCH_GROUPS=0 peak "$probe" version)"
row "oru version, $groups groups of $commands commands" "$all_groups" "$(ORU_BENCH_GROUPS=$groups peak "$probe" version)"
row "  the same, every group made up front" "$(ORU_BENCH_MAKE_ALL=1 instructions "$probe" version)" \
  "$(ORU_BENCH_MAKE_ALL=1 peak "$probe" version)"
row "oru --help, $groups groups" "$(instructions "$probe" --help)" "$(peak "$probe" --help)"
row "oru synthetic-7 --help, $groups groups" "$(instructions "$probe" synthetic-7 --help)" \
  "$(peak "$probe" synthetic-7 --help)"
per_group=$(((all_groups - no_groups) / groups))
printf 'per further group: %d instructions for oru version\n' "$per_group"

messages=$(grep -h '^message Resource' "$build"/bench/synthetic/bench/synthetic/v1/*.proto | wc -l)
none=$(instructions "$build/bench/startup_probe_none")
one=$(instructions "$build/bench/startup_probe_one")
lazy=$(instructions "$build/bench/startup_probe_lazy")
eager=$(instructions "$build/bench/startup_probe_eager")
echo
row "probe, no schemas" "$none" "$(peak "$build/bench/startup_probe_none")"
row "probe, 1 message on first use" "$one" "$(peak "$build/bench/startup_probe_one")"
row "probe, $messages messages on first use" "$lazy" "$(peak "$build/bench/startup_probe_lazy")"
row "probe, $messages messages at start-up" "$eager" "$(peak "$build/bench/startup_probe_eager")"
if ((messages > 1)); then
  printf 'per further message: %d on first use, %d at start-up\n' \
    $(((lazy - one) / (messages - 1))) $(((eager - one) / (messages - 1)))
fi

settings="$build/bench/settings_probe"
settings_none=$(instructions "$settings")
settings_all=$(instructions "$settings" all)
echo
row "probe, PostgreSQL settings files untouched" "$settings_none" "$(peak "$settings")"
row "  the 21 host and 10 to 12 files on first use" "$(instructions "$settings" 21)" "$(peak "$settings" 21)"
row "  the 30 files registered on first use" "$settings_all" "$(peak "$settings" all)"
printf 'registering the 30 PostgreSQL settings files: %d instructions\n' $((settings_all - settings_none))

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
  # A group that the run does not enter costs its name, texts and node, some
  # 8,000 instructions; one that built its commands would cost several times
  # that (some 130,000 for twenty commands).
  if ((per_group > 20000)); then
    echo "FAIL: oru version grows with the command groups ($per_group instructions per group)" >&2
    status=1
  fi
  if ((oru_version > 5000000)); then
    echo "FAIL: oru version takes $oru_version instructions, more than 5,000,000" >&2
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
