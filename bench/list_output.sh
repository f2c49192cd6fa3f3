#!/usr/bin/env bash
# The instructions (callgrind) that `resource-manager folder list` spends per
# folder in each output format: the run over 10,000 folders less the run over
# 100, divided by the 9,900 folders between them. The output is discarded;
# the trace log is written as in every run. Then, of the text run, what the
# trace log's records of the pages cost per folder beside what printing the
# table costs (the aim: no more).
#   bench/list_output.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work"
source "$here/start_cloud.sh"
folders_cloud "$work" "$build"
printf '%-8s %16s %16s %14s\n' "format" "10,000 folders" "100 folders" "per folder"
for format in text json yaml; do
  many=$(instructions "${list[@]}" --limit 10000 --format $format)
  few=$(instructions "${list[@]}" --limit 100 --format $format)
  printf '%-8s %16s %16s %14s\n' "$format" "$many" "$few" "$(( (many - few) / 9900 ))"
done

echo
printf '%-28s %14s\n' "text run, per folder" "instructions"
for part in "trace-log records:*LogHelper::Log(*" "printing the table:*DepsImpl::Encode(*"; do
  many=$(inside "${part#*:}" "${list[@]}" --limit 10000 --format text)
  few=$(inside "${part#*:}" "${list[@]}" --limit 100 --format text)
  printf '%-28s %14s\n' "${part%%:*}" "$(( (many - few) / 9900 ))"
done
