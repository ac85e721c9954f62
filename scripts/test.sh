#!/bin/bash
# Installs what is missing, checks the format, then builds and runs the whole
# suite twice: AddressSanitizer with UndefinedBehaviorSanitizer (every test,
# assertions kept), then ThreadSanitizer (every test that draws nothing, the
# long runs left to the first build). A release build compiles the programs and
# runs each benchmark for a moment, so that they keep building and running (the
# relay load benchmark in its smoke run of a few seconds).
# The Windows stage builds SFML for Windows once (scripts/windows-deps.sh),
# cross-builds Server.exe and ArenaClient.exe, checks that they import Windows
# system libraries only, runs both under wine from the asan build's test
# program and checks the Windows zip; the release stage ends by unpacking the Debian
# package and running its Server (see the README).
# Then each fuzz target runs for ZENTROFA_FUZZ_SECONDS (30 by default, 0 skips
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
  echo "=== windows: SFML for Windows, cross build, both programs under wine ==="
  windows_start=$(date +%s)
  # Built once, beside the compiler cache; a second run only checks versions.
  bash scripts/windows-deps.sh > /dev/null
  echo "windows dependencies: $(($(date +%s) - windows_start)) s"
  cmake --preset windows > /dev/null
  cmake --build --preset windows -j "$jobs"
  # A static program that asks Windows for its own system libraries only:
  # no MinGW runtime, no SFML or FreeType DLL to ship beside it.
  for exe in build/windows/client/ArenaClient.exe build/windows/server/Server.exe; do
    imports="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
    while read -r dll; do
      case "$dll" in
        kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
          opengl32.dll | winmm.dll | ws2_32.dll | msvcrt.dll | api-ms-win-crt-*.dll) ;;
        *) echo "$exe imports $dll, which is not a Windows system library" >&2 && exit 1 ;;
      esac
    done <<< "$imports"
    echo "checked $(basename "$exe"): imports $(tr '\n' ' ' <<< "$imports")"
  done
  # The windows tests fail, rather than skip, without wine or the programs.
  ctest --preset wine --timeout 900
  # The Windows zip, unpacked: both programs answer --help under wine from it.
  rm -rf build/windows/packages
  (cd build/windows && cpack -G ZIP -B packages > /dev/null)
  zip_file=(build/windows/packages/*.zip)
  zip_folder="$(mktemp -d)"
  trap 'rm -rf "$zip_folder"' EXIT
  (cd "$zip_folder" && cmake -E tar xf "$OLDPWD/${zip_file[0]}")
  for file in ArenaClient.exe Server.exe LiberationSans-Regular.ttf LiberationSans-LICENCE.txt README-Windows.txt; do
    test -f "$zip_folder/$file" || { echo "the Windows zip has no $file" >&2; exit 1; }
  done
  wine_prefix="${WINEPREFIX:-$HOME/.cache/zentrofa-wine}"
  for program in ArenaClient Server; do
    usage="$(WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= \
      wine "$zip_folder/$program.exe" --help | tr -d '\r')"
    grep -qx "Usage: $program \[options\]" <<< "$usage"
  done
  WINEPREFIX="$wine_prefix" wineserver -w
  rm -rf "$zip_folder"
  echo "checked $(basename "${zip_file[0]}"): both programs, the font and its licence, the players' text; both --help under wine"
  echo "windows stage: $(($(date +%s) - windows_start)) s"
fi

fuzz_seconds="${ZENTROFA_FUZZ_SECONDS:-30}"
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzz: ${fuzz_seconds} s per target ==="
  cmake --preset fuzz > /dev/null
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz.sh "$fuzz_seconds"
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
