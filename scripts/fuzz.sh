#!/bin/bash
# Runs every fuzz target of the fuzz build for the given seconds each (30 by
# default), or, with --total, for that many seconds shared among them (the
# test command gives them 90 together). Each starts from its seed corpus in
# fuzz/corpus/<target> and the inputs merged into fuzz/learned/<target>
# (scripts/fuzz-merge.sh). What it learns stays in build/fuzz/work/<target>,
# outside the repository; an input that breaks the target lands in
# build/fuzz/findings/<target>/ and fails the run: fix the fault, then keep the
# input in fuzz/regressions/<target>/.
# Needs `cmake --preset fuzz && cmake --build --preset fuzz` first.
set -euo pipefail
cd "$(dirname "$0")/.."

# The targets' log files, reused by every input: in memory where the system
# offers a folder there.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  logs_home="$(mktemp -d -p /dev/shm)"
else
  logs_home="$(mktemp -d)"
fi
trap 'rm -rf "$logs_home"' EXIT
export XDG_DATA_HOME="$logs_home"
# A small quarantine: fresh pages for every freed buffer would cost the
# fuzzer much of its time.
export ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The targets as fuzz/CMakeLists.txt lists them, written out by the fuzz build.
targets_file=build/fuzz/fuzz/targets.txt
if [ ! -f "$targets_file" ]; then
  echo "$targets_file is missing: cmake --preset fuzz && cmake --build --preset fuzz" >&2
  exit 1
fi
mapfile -t targets < "$targets_file"
if [ "${1:-}" = "--total" ]; then
  seconds=$(( ${2:-90} / ${#targets[@]} ))
else
  seconds="${1:-30}"
fi

status=0
for target in "${targets[@]}"; do
  work="build/fuzz/work/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$work" "$findings"
  corpora=("fuzz/corpus/$target")
  if [ -d "fuzz/learned/$target" ]; then
    corpora+=("fuzz/learned/$target")
  fi
  log="build/fuzz/$target.log"
  if build/fuzz/fuzz/"${target}Fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "${corpora[@]}" > "$log" 2>&1; then
    result=clean
  else
    result="FAILED (inputs in $findings, output in $log)"
    status=1
  fi
  done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)"
  rate="$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)"
  echo "$target: ${seconds} s, ${rate:-?} exec/s, ${done_line:-no final line} - $result"
done
exit "$status"
