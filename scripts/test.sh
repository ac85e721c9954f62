#!/bin/bash
# The whole test command, as CI runs it, in stages:
# - setup: installs what is missing, checks the format and the platform seam;
# - asan: every test under AddressSanitizer and UndefinedBehaviorSanitizer,
#   assertions kept;
# - tsan: ThreadSanitizer, every test that draws nothing, the long runs left to
#   asan;
# - windows: SFML for Windows built once (scripts/windows-deps.sh), Server.exe
#   and ArenaClient.exe cross-built, their imports, both under wine, the zip
#   (scripts/check-windows.sh);
# - fuzz: the fuzz targets share ZENTROFA_FUZZ_SECONDS of wall time (60 by default, 0
#   skips them) under AddressSanitizer and UndefinedBehaviorSanitizer;
# - release: the programs, a moment of each benchmark (the load benchmarks in
#   their smoke runs; their figures are not judged here, docs/PERFORMANCE.md
#   has the full runs);
# - packages: the Debian packages and the server's container image
#   (scripts/check-packages.sh).
# The builds of the later stages are made beforehand, beside the earlier ones,
# in the scheduler's idle class (see "prebuild" below), and their time is
# printed apart; each stage still runs its own build commands, which then
# have little or nothing left to do.
# ZENTROFA_TEST_PRESETS picks other sanitizer or plain builds, e.g. "debug",
# and leaves out the windows, release and packages stages.
#
# Each stage has a time budget: what it takes on a 2-core machine with warm
# caches, with a little room; together they make the 8 minutes the whole
# run may take (docs in CONTRIBUTING.md, "Time"). Its wall and CPU
# times are printed when it ends, and all of them at the end. A stage over its
# budget is named, but does not fail the run: a busy machine is no fault of
# the code, and speed is judged by the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

# The compiler cache lives outside the clone, so that a fresh clone on the same
# machine (CI's) compiles only what changed; paths are taken relative to the
# clone so that its location does not matter.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zentrofa-ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs=$(nproc)

run_began=$(date +%s)
ticks=$(getconf CLK_TCK)
summary=()
budgets=0

# CPU seconds of a shell's finished children (and theirs), from the kernel:
# this shell's, or the one whose pid is given.
children_cpu() {
  awk -v ticks="$ticks" '{ printf "%d", ($16 + $17) / ticks }' "/proc/${1:-$$}/stat"
}

# The builds made in the background (see "prebuild" below) are counted apart
# from the stages: their CPU time is taken out once this shell has collected
# it.
prebuild_pid=""
prebuild_status=build/prebuild.status
prebuild_log=build/prebuild.log
stages_cpu() {
  local cpu over_cpu
  cpu=$(children_cpu)
  if [ -n "$prebuild_pid" ] && ! kill -0 "$prebuild_pid" 2> /dev/null; then
    over_cpu="$(sed -n 's/^over [0-9]* //p' "$prebuild_status")"
    cpu=$((cpu - ${over_cpu:-0}))
  fi
  echo "$cpu"
}

stage_begin() {
  stage_name="$1"
  stage_budget="$2"
  budgets=$((budgets + stage_budget))
  stage_began=$(date +%s)
  stage_cpu_began=$(stages_cpu)
  echo "=== ${stage_name} (budget ${stage_budget} s) ==="
}

stage_end() {
  local took=$(($(date +%s) - stage_began))
  local cpu=$(($(stages_cpu) - stage_cpu_began))
  local line
  line="$(printf '%-9s %4d s (CPU %4d s), budget %4d s' "$stage_name" "$took" "$cpu" "$stage_budget")"
  if [ "$took" -gt "$stage_budget" ]; then
    line+=" - OVER BUDGET"
  fi
  echo "--- ${line}"
  summary+=("$line")
}

print_summary() {
  echo "=== stages ==="
  printf '%s\n' "${summary[@]}"
  local over failed line steps
  if [ -n "$prebuild_pid" ]; then
    wait "$prebuild_pid" || true
    over="$(grep '^over ' "$prebuild_status" || echo "over $(date +%s) 0")"
    failed="$(sed -n 's/^failed //p' "$prebuild_status")"
    # Each step's CPU time, from the running totals after each.
    steps="$(awk '$1 == "done" { printf "%s%s %d s", sep, $2, $3 - before; sep = ", "; before = $3 }' "$prebuild_status")"
    line="$(printf '%-9s %4d s (CPU %4d s), beside the stages' prebuild \
      "$(($(cut -d' ' -f2 <<< "$over") - prebuild_began))" "$(cut -d' ' -f3 <<< "$over")")"
    if [ -n "$steps" ]; then
      line+=": $steps"
    fi
    if [ -n "$failed" ]; then
      line+=" - $failed failed there ($prebuild_log), built again in its stage"
    fi
    echo "$line"
  fi
  local took=$(($(date +%s) - run_began))
  local line
  line="whole run: ${took} s (CPU $(children_cpu) s), budget ${budgets} s"
  if [ "$took" -gt "$budgets" ]; then
    line+=" - OVER BUDGET"
  fi
  echo "$line"
}

stage_begin setup 5
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/check-platform.sh
python3 scripts/check-rooms.py
stage_end

release_targets=(ArenaClient Server benchmarks packaged_server_relay_check)
fuzz_seconds="${ZENTROFA_FUZZ_SECONDS:-60}"
read -ra presets <<< "${ZENTROFA_TEST_PRESETS:-asan tsan}"

# The builds the later stages need, made in the background, in the order the
# stages come: with empty caches they take minutes of processor time (the
# Windows dependencies alone a few), while the sanitizer tests leave a core
# idle for about a third of their time (they wait on sockets, silence limits,
# a soak's minute). In the scheduler's idle class, and the disk's, a build gets
# a core only when nothing else of the run wants it: the tests keep the
# processors they had. (Two builds side by side took as long in all, and more
# from the stages on a machine where the whole run is niced.) Each stage waits
# for its builds here, then runs its own build commands as before: they find
# nothing left to do, or, where a build here failed, fail in the stage with
# their output.
prebuild_steps="${presets[*]:1}"
if [ -z "${ZENTROFA_TEST_PRESETS:-}" ]; then
  prebuild_steps+=" windows"
fi
if [ "$fuzz_seconds" -gt 0 ]; then
  prebuild_steps+=" fuzz"
fi
if [ -z "${ZENTROFA_TEST_PRESETS:-}" ]; then
  prebuild_steps+=" release"
fi

prebuild_step() {
  case "$1" in
    windows)
      bash scripts/windows-deps.sh &&
        cmake --preset windows &&
        cmake --build --preset windows -j "$jobs"
      ;;
    release)
      cmake --preset release &&
        cmake --build --preset release -j "$jobs" --target "${release_targets[@]}"
      ;;
    *)
      cmake --preset "$1" &&
        cmake --build --preset "$1" -j "$jobs"
      ;;
  esac
}

# Builds the steps in turn, until one fails; the status file says which are
# done, with the CPU time so far, and when it is over.
prebuild() {
  local self="$BASHPID" step
  chrt --idle -p 0 "$self" > /dev/null 2>&1 || renice -n 19 -p "$self" > /dev/null
  ionice -c 3 -p "$self" > /dev/null 2>&1 || true
  for step in $prebuild_steps; do
    if ! prebuild_step "$step" >> "$prebuild_log" 2>&1; then
      echo "failed $step" >> "$prebuild_status"
      break
    fi
    echo "done $step $(children_cpu "$self")" >> "$prebuild_status"
  done
  echo "over $(date +%s) $(children_cpu "$self")" >> "$prebuild_status"
}

# Waits until the background has built what a stage needs, or given up.
await_prebuilt() {
  if [ -n "$prebuild_pid" ] && [[ " $prebuild_steps " == *" $1 "* ]]; then
    while ! grep -qE "^(done $1|over) " "$prebuild_status" &&
      kill -0 "$prebuild_pid" 2> /dev/null; do
      sleep 1
    done
  fi
}

# The background is a process group of its own, so that a run that ends early
# ends it too.
stop_prebuild() {
  if [ -n "$prebuild_pid" ]; then
    kill -TERM -- "-$prebuild_pid" 2> /dev/null || true
  fi
}

mkdir -p build
rm -f build/prebuild.*
prebuild_began=$(date +%s)
trap stop_prebuild EXIT
if [ -n "${prebuild_steps// /}" ]; then
  touch "$prebuild_status"
  set -m
  prebuild < /dev/null &
  prebuild_pid=$!
  set +m
fi

budget_of_preset() {
  case "$1" in
    asan) echo 250 ;;
    tsan) echo 45 ;;
    *) echo 600 ;;
  esac
}

# A window test counts as two processors (tests/CMakeLists.txt): twice the
# cores and one more lets as many window tests draw at once as there are
# cores, with the tests that mostly wait beside them. The builds without
# window tests run one test more than there are cores: their longest, the
# Server's, mostly wait for its silence limits (under a core between them).
tests_at_once() {
  case "$1" in
    asan | debug | release) echo $((2 * jobs + 1)) ;;
    *) echo $((jobs + 1)) ;;
  esac
}

for preset in "${presets[@]}"; do
  stage_begin "$preset" "$(budget_of_preset "$preset")"
  await_prebuilt "$preset"
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$(tests_at_once "$preset")" --timeout 300
  stage_end
done

if [ -z "${ZENTROFA_TEST_PRESETS:-}" ]; then
  stage_begin windows 50
  await_prebuilt windows
  # Built once, beside the compiler cache; a second run only checks versions.
  bash scripts/windows-deps.sh > /dev/null
  cmake --preset windows > /dev/null
  cmake --build --preset windows -j "$jobs"
  bash scripts/check-windows.sh
  stage_end
fi

if [ "$fuzz_seconds" -gt 0 ]; then
  stage_begin fuzz $((fuzz_seconds + 20))
  await_prebuilt fuzz
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz.sh --total "$fuzz_seconds"
  stage_end
fi

if [ -z "${ZENTROFA_TEST_PRESETS:-}" ]; then
  stage_begin release 20
  await_prebuilt release
  cmake --preset release > /dev/null
  cmake --build --preset release -j "$jobs" --target "${release_targets[@]}"
  # Side by side: they wait on sockets and timers more than they compute, and
  # their figures are not judged here. The load benchmarks play for a few
  # seconds each, so that the Server, the bare relays, the simulated players
  # and the client keep working together.
  benchmark_names=()
  benchmark_pids=()
  for benchmark in build/release/bench/*Bench; do
    name="$(basename "$benchmark")"
    case "$name" in
      # Not Google Benchmark programs: they have smoke runs of their own.
      RelayLoadBench | FullMatchBench) arguments=(--smoke) ;;
      *) arguments=(--benchmark_min_time=0.01) ;;
    esac
    "$benchmark" "${arguments[@]}" > "build/release/bench/$name.out" 2>&1 &
    benchmark_names+=("$name")
    benchmark_pids+=("$!")
  done
  # The relay benchmark's walking players, by nearness and to everyone.
  build/release/bench/RelayLoadBench --walk --smoke > build/release/bench/RelayLoadWalk.out 2>&1 &
  benchmark_names+=(RelayLoadWalk)
  benchmark_pids+=("$!")
  for index in "${!benchmark_names[@]}"; do
    name="${benchmark_names[$index]}"
    if ! wait "${benchmark_pids[$index]}"; then
      cat "build/release/bench/$name.out"
      echo "$name FAILED"
      exit 1
    fi
    case "$name" in
      RelayLoadBench | FullMatchBench | RelayLoadWalk)
        cat "build/release/bench/$name.out"
        echo "ran $name --smoke"
        ;;
      *) echo "ran $name" ;;
    esac
  done
  stage_end

  stage_begin packages 25
  bash scripts/check-packages.sh
  stage_end
fi

print_summary
