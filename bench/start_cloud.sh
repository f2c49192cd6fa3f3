# Sourced by the benchmarks. instructions COMMAND...: the instructions the
# command runs (callgrind). start_cloud DIR PROGRAM [ARGS...] starts a test
# cloud program that serves until its standard input closes (held open on
# file descriptor 3, closed by the caller's exit trap), waits for it, and
# sets `endpoint` and `ca` from what it prints.
start_cloud() {
  local dir=$1
  shift
  mkfifo "$dir/in"
  "$@" <"$dir/in" >"$dir/cloud.out" &
  exec 3>"$dir/in"
  for _ in $(seq 200); do
    grep -q '^ca-file=' "$dir/cloud.out" 2>/dev/null && break
    sleep 0.05
  done
  endpoint=$(sed -n 's/^endpoint=//p' "$dir/cloud.out")
  ca=$(sed -n 's/^ca-file=//p' "$dir/cloud.out")
}

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}
