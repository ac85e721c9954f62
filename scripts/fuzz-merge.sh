#!/bin/bash
# Keeps what the fuzzers learned: merges the inputs of build/fuzz/work/<target>
# (what scripts/fuzz.sh runs leave there) into fuzz/learned/<target>, taking
# only those that reach something the seeds of fuzz/corpus/<target> and the
# inputs already learned do not. Run on demand, then commit the folder; the
# seeds stay as fuzz/make-corpus.py writes them, and scripts/fuzz.sh and the
# regression tests read both folders.
# Usage: bash scripts/fuzz-merge.sh [target...] (every target by default).
# Needs `cmake --preset fuzz && cmake --build --preset fuzz` first.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=(ServerDatagrams ClientDatagrams ConnectionMenu ExtensionRecord DemoReader)
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data"
export ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:abort_on_error=1"

for target in "${targets[@]}"; do
  fuzzer="build/fuzz/fuzz/${target}Fuzz"
  work="build/fuzz/work/$target"
  learned="fuzz/learned/$target"
  if [ ! -x "$fuzzer" ]; then
    echo "$target: no fuzzer at $fuzzer" >&2
    exit 2
  fi
  mkdir -p "$learned" "$work"
  # The merge keeps in its first folder what adds to that folder's coverage:
  # seeds and learned inputs go in first, so only what adds to both is new.
  merged="$scratch/$target"
  mkdir -p "$merged"
  cp fuzz/corpus/"$target"/* "$merged"/
  if compgen -G "$learned/*" > /dev/null; then
    cp "$learned"/* "$merged"/
  fi
  before="$(ls "$merged" | wc -l)"
  "$fuzzer" -merge=1 "$merged" "$work" > "$scratch/$target.log" 2>&1 \
    || { echo "$target: merge failed, see below" >&2; cat "$scratch/$target.log" >&2; exit 1; }
  added=0
  for input in "$merged"/*; do
    name="$(basename "$input")"
    if [ ! -e "fuzz/corpus/$target/$name" ] && [ ! -e "$learned/$name" ]; then
      cp "$input" "$learned/$name"
      added=$((added + 1))
    fi
  done
  echo "$target: $added new inputs in $learned ($before before the merge, $(ls "$learned" | wc -l) learned in all)"
done
