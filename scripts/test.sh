#!/bin/bash
# Installs what is missing, checks the format, then builds and runs the whole
# suite twice: AddressSanitizer with UndefinedBehaviorSanitizer (every test,
# assertions kept), then ThreadSanitizer (every test that draws nothing, the
# long runs left to the first build). A release build compiles the programs and
# runs each benchmark for a moment, so that they keep building and running (the
# relay load benchmark in its smoke run of a few seconds).
# The Windows stage cross-builds the library, Server.exe and the client's
# sources, runs Server.exe under wine from the asan build's test program and
# checks the Windows zip; the release stage ends by unpacking the Debian
# package and running its Server (see the README).
# Then the fuzz targets share ZENTROFA_FUZZ_SECONDS (90 by default, 0 skips
# them) under AddressSanitizer and UndefinedBehaviorSanitizer.
# ZENTROFA_TEST_PRESETS picks other builds, e.g. "debug".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/check-platform.sh

# The compiler cache lives outside the clone, so that a fresh clone on the same
# machine (CI's) compiles only what changed; paths are taken relative to the
# clone so that its location does not matter.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zentrofa-ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

jobs=$(nproc)
for preset in ${ZENTROFA_TEST_PRESETS:-asan tsan}; do
  echo "=== ${preset} ==="
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --timeout 300
done

if [ -z "${ZENTROFA_TEST_PRESETS:-}" ]; then
  echo "=== windows: cross build, Server.exe under wine ==="
  windows_start=$(date +%s)
  cmake --preset windows > /dev/null
  cmake --build --preset windows -j "$jobs"
  # The windows tests fail, rather than skip, without wine or Server.exe: the
  # wine preset sets ZENTROFA_REQUIRE_WINE.
  ctest --preset wine --timeout 300
  # The Windows zip holds Server.exe.
  rm -rf build/windows/packages
  (cd build/windows && cpack -G ZIP -B packages > /dev/null)
  zip_file=(build/windows/packages/*.zip)
  listing="$(cmake -E tar tf "${zip_file[0]}")"
  grep -qx 'Server.exe' <<< "$listing"
  echo "checked $(basename "${zip_file[0]}"): Server.exe"
  echo "windows stage: $(($(date +%s) - windows_start)) s"
fi

fuzz_seconds="${ZENTROFA_FUZZ_SECONDS:-90}"
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzz: ${fuzz_seconds} s for all targets ==="
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz.sh --total "$fuzz_seconds"
fi

if [ -z "${ZENTROFA_TEST_PRESETS:-}" ]; then
  echo "=== release: programs and benchmarks ==="
  cmake --preset release > /dev/null
  cmake --build --preset release -j "$jobs" --target ArenaClient Server benchmarks
  for benchmark in build/release/bench/*Bench; do
    # Not a Google Benchmark program: its short run follows.
    if [ "$(basename "$benchmark")" = RelayLoadBench ]; then
      continue
    fi
    "$benchmark" --benchmark_min_time=0.01 > /dev/null
    echo "ran $(basename "$benchmark")"
  done
  # The relay load benchmark for a few seconds, so that the Server, the bare
  # relays and the simulated players keep working together; its figures are
  # not judged here (docs/PERFORMANCE.md has the full run).
  build/release/bench/RelayLoadBench --smoke
  echo "ran RelayLoadBench --smoke"

  # The Debian package, unpacked where nothing is installed: its own Server
  # answers --help, and it names what it needs.
  echo "=== release: Debian package ==="
  rm -rf build/release/packages
  (cd build/release && cpack -G DEB -B packages > /dev/null)
  package=(build/release/packages/*.deb)
  unpacked="$(mktemp -d)"
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "${package[0]}" "$unpacked"
  usage="$("$unpacked/usr/bin/Server" --help)"
  grep -qx 'Usage: Server \[options\]' <<< "$usage"
  test -x "$unpacked/usr/bin/ArenaClient"
  grep -qx 'Exec=ArenaClient --menu' "$unpacked/usr/share/applications/zentrofa.desktop"
  depends="$(dpkg-deb -f "${package[0]}" Depends)"
  for needed in libsfml-graphics2.5 libsfml-window2.5 libsfml-system2.5 fonts-liberation2; do
    [[ "$depends" == *"$needed"* ]] || { echo "the package does not depend on $needed" >&2; exit 1; }
  done
  echo "checked $(basename "${package[0]}"): Server --help, ArenaClient, desktop entry, dependencies"
fi
