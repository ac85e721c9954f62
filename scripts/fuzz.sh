#!/bin/bash
# Runs every fuzz target of the fuzz build for the given seconds each (30 by
# default), or, with --total, within that many seconds of wall time (the test
# command gives them 60). The targets run side by side, as many at a time as
# the machine has cores (ZENTROFA_FUZZ_JOBS to change it): each fuzzer keeps
# one core busy, and sharing one core would only halve each one's inputs.
# Each starts from its seed corpus in fuzz/corpus/<target> and the inputs
# merged into fuzz/learned/<target> (scripts/fuzz-merge.sh). What it learns
# stays in build/fuzz/work/<target>, outside the repository; an input that
# breaks the target lands in build/fuzz/findings/<target>/ and fails the run:
# fix the fault, then keep the input in fuzz/regressions/<target>/.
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
jobs="${ZENTROFA_FUZZ_JOBS:-$(nproc)}"
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
if [ "${1:-}" = "--total" ]; then
  seconds=$(( ${2:-60} / rounds ))
else
  seconds="${1:-30}"
fi

# Runs one target; its log holds the fuzzer's output, its summary line is
# printed by the caller once the round is over, in the list's order.
fuzz_one() {
  local target="$1"
  local work="build/fuzz/work/$target"
  local findings="build/fuzz/findings/$target"
  mkdir -p "$work" "$findings"
  local corpora=("fuzz/corpus/$target")
  if [ -d "fuzz/learned/$target" ]; then
    corpora+=("fuzz/learned/$target")
  fi
  # A log folder of its own: the targets run at the same time.
  mkdir -p "$logs_home/$target"
  XDG_DATA_HOME="$logs_home/$target" build/fuzz/fuzz/"${target}Fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "${corpora[@]}" > "build/fuzz/$target.log" 2>&1
}

report() {
  local target="$1" result="$2"
  local log="build/fuzz/$target.log"
  local done_line rate
  done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)"
  rate="$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)"
  echo "$target: ${seconds} s, ${rate:-?} exec/s, ${done_line:-no final line} - $result"
}

status=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  round=("${targets[@]:first:jobs}")
  pids=()
  for target in "${round[@]}"; do
    fuzz_one "$target" &
    pids+=("$!")
  done
  for index in "${!round[@]}"; do
    target="${round[$index]}"
    if wait "${pids[$index]}"; then
      report "$target" clean
    else
      report "$target" "FAILED (inputs in build/fuzz/findings/$target, output in build/fuzz/$target.log)"
      status=1
    fi
  done
done
exit "$status"
