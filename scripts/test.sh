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
# program and checks the Windows zip; the release stage ends with the Debian
# packages (lintian, their commands, files and unit) and the server's container
# image (see the README).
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
  # The windows tests fail, rather than skip, without wine or the programs:
  # the wine preset sets ZENTROFA_REQUIRE_WINE.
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
    # Not Google Benchmark programs: their short runs follow.
    case "$(basename "$benchmark")" in
      RelayLoadBench | FullMatchBench) continue ;;
    esac
    "$benchmark" --benchmark_min_time=0.01 > /dev/null
    echo "ran $(basename "$benchmark")"
  done
  # The relay load benchmark for a few seconds, so that the Server, the bare
  # relays and the simulated players keep working together; its figures are
  # not judged here (docs/PERFORMANCE.md has the full run).
  build/release/bench/RelayLoadBench --smoke
  echo "ran RelayLoadBench --smoke"
  build/release/bench/FullMatchBench --smoke
  echo "ran FullMatchBench --smoke"

  # The Debian packages, unpacked where nothing is installed: each checked by
  # lintian (no error, no warning), its commands answering under their
  # installed names, its files checked by their own validators, the server's
  # unit by systemd's, and the server's container image (scripts/check-image.sh).
  echo "=== release: Debian packages and the server's image ==="
  cmake --build --preset release -j "$jobs" --target packaged_server_relay_check
  rm -rf build/release/packages
  (cd build/release && cpack -G DEB -B packages > /dev/null)
  game=(build/release/packages/zentrofa_*.deb)
  server=(build/release/packages/zentrofa-server_*.deb)
  unpacked="$(mktemp -d)"
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "${game[0]}" "$unpacked/game"
  dpkg-deb -x "${server[0]}" "$unpacked/server"
  lint_status=0
  lint="$(lintian --fail-on error,warning --display-info "${game[0]}" "${server[0]}" 2>&1)" ||
    lint_status=$?
  # lintian cannot be told to keep quiet about running as root, CI's user.
  grep -v '^running with root privileges' <<< "$lint" || true
  [ "$lint_status" -eq 0 ] || { echo "lintian: errors or warnings above" >&2; exit 1; }

  usage="$("$unpacked/server/usr/games/zentrofa-server" --help)"
  grep -qx 'Usage: zentrofa-server \[options\]' <<< "$usage"
  test -x "$unpacked/game/usr/games/zentrofa"
  for page in game/usr/share/man/man6/zentrofa.6.gz server/usr/share/man/man6/zentrofa-server.6.gz; do
    test -s "$unpacked/$page"
  done
  desktop-file-validate "$unpacked/game/usr/share/applications/zentrofa.desktop"
  grep -qx 'Exec=zentrofa --menu' "$unpacked/game/usr/share/applications/zentrofa.desktop"
  appstreamcli validate --no-net "$unpacked"/game/usr/share/metainfo/*.metainfo.xml > /dev/null
  for size in 16 24 32 48 64 128 256; do
    test -s "$unpacked/game/usr/share/icons/hicolor/${size}x${size}/apps/zentrofa.png"
  done
  depends="$(dpkg-deb -f "${game[0]}" Depends)"
  for needed in libsfml-graphics2.5 libsfml-window2.5 libsfml-system2.5 fonts-liberation2; do
    [[ "$depends" == *"$needed"* ]] || { echo "zentrofa does not depend on $needed" >&2; exit 1; }
  done
  depends="$(dpkg-deb -f "${server[0]}" Depends)"
  if grep -qiE 'sfml|x11|font' <<< "$depends"; then
    echo "zentrofa-server depends on what only the game needs: $depends" >&2
    exit 1
  fi
  dpkg-deb --info "${server[0]}" conffiles | grep -qx /etc/default/zentrofa-server
  grep -qx 'ZENTROFA_SERVER_OPTIONS="--bind 0.0.0.0 --quiet"' "$unpacked/server/etc/default/zentrofa-server"

  # The unit, in the unpacked package beside the system's own units (its
  # dependencies) and with the package's manual page for its Documentation=.
  cp -rn /lib/systemd/system/. "$unpacked/server/lib/systemd/system/"
  MANPATH="$unpacked/server/usr/share/man" \
    systemd-analyze verify --root="$unpacked/server" zentrofa-server@15000.service
  # The threshold counts tenths: the unit fails above an exposure of 2.0.
  exposure="$(systemd-analyze security --offline=yes --root="$unpacked/server" \
    --threshold=20 zentrofa-server@15000.service | tail -1)"
  echo "zentrofa-server@15000.service: ${exposure#*: }"
  echo "checked $(basename "${game[0]}") and $(basename "${server[0]}"): lintian, commands, manual pages, desktop entry, metadata, icons, dependencies, conffile, unit"

  bash scripts/check-image.sh "$unpacked/server/usr/games/zentrofa-server" \
    build/release/tests/packaging/packaged_server_relay_check
fi
