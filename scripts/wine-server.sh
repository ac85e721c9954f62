#!/bin/bash
# Runs the Windows build's Server.exe under wine in place of the Linux Server,
# e.g. for the relay load benchmark:
#
#   bash scripts/wine-server.sh [Server options]
#   build/release/bench/RelayLoadBench --server scripts/wine-server.sh --players 8,32
#
# The options are passed on; the console lines come out with Linux line ends,
# as readers of the Linux Server expect. Headless (no DISPLAY), in the wine
# prefix WINEPREFIX (default ~/.cache/zentrofa-wine, made on first use, which
# takes a while: make it once with `wine wineboot --init` before measuring).
# The program runs in place of this script, so its pid is the server's.
# The logs go to the prefix's local application-data folder, not to
# XDG_DATA_HOME. ZENTROFA_WINDOWS_SERVER names another Server.exe.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
server="${ZENTROFA_WINDOWS_SERVER:-$root/build/windows/server/Server.exe}"
if [ ! -f "$server" ]; then
  echo "wine-server.sh: no $server (cmake --build --preset windows)" >&2
  exit 1
fi
export WINEPREFIX="${WINEPREFIX:-$HOME/.cache/zentrofa-wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# Line by line, so that a reader waiting for a line sees it at once; read
# in blocks, so that a busy console costs little beside the server.
exec > >(stdbuf -oL tr -d '\r') 2> >(stdbuf -oL tr -d '\r' >&2)
exec wine "$server" "$@"
