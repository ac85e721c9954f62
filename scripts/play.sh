#!/bin/bash
# Installs what is missing, builds in Release and starts the Server with a client.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release > /dev/null
cmake --build --preset release -j "$(nproc)"

bin=build/release
"$bin/server/Server" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
sleep 0.5
"$bin/client/ArenaClient"
