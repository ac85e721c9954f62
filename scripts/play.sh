#!/bin/bash
# Installs what is missing, builds in Release, then starts the Server and two
# ArenaClient windows side by side. Without a display it plays a short scripted
# match on a private Xvfb instead and saves a screenshot of each window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release > /dev/null
cmake --build --preset release -j "$(nproc)" --target ArenaClient Server

bin="$PWD/build/release"
out="$PWD/build/play"
mkdir -p "$out"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

scripted=0
if [ -z "${DISPLAY:-}" ]; then
  scripted=1
  display_number=90
  while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
  Xvfb ":$display_number" -screen 0 3840x1080x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.1; done
  export DISPLAY=":$display_number"
  echo "No display: playing a scripted match on Xvfb $DISPLAY"
fi

# Each program keeps its logs below its own data folder, so the two clients'
# logs stay apart.
"$bin/server/Server" > "$out/server.out" 2> "$out/server.err" &
pids+=($!)
sleep 0.5

start_client() { # name, x position of its window
  local before after window
  before=$(xdotool search --name '^Zentrofa$' 2>/dev/null | sort || true)
  XDG_DATA_HOME="$out/$1" "$bin/client/ArenaClient" > "$out/$1.out" 2> "$out/$1.err" &
  pids+=($!)
  for _ in $(seq 100); do
    after=$(xdotool search --name '^Zentrofa$' 2>/dev/null | sort || true)
    window=$(comm -13 <(echo "$before") <(echo "$after") | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  xdotool windowmove "$window" "$2" 0 > /dev/null 2>&1 || true
  echo "$window"
}

first=$(start_client client1 0)
second=$(start_client client2 1920)

if [ "$scripted" -eq 0 ]; then
  echo "Z Q S D move, T fires towards the pointer. Close both windows to end."
  while kill -0 "${pids[-1]}" 2>/dev/null || kill -0 "${pids[-2]}" 2>/dev/null; do sleep 0.5; done
  exit 0
fi

# The scripted match: the first player walks right and down, firing.
sleep 1
xdotool windowfocus --sync "$first" 2>/dev/null || xdotool windowfocus "$first"
xdotool mousemove 1800 900
xdotool keydown d; sleep 0.6; xdotool keydown s; xdotool keydown t; sleep 0.4
xdotool keyup t; xdotool keyup s; xdotool keyup d
sleep 0.5
for name in first second; do
  window=${!name}
  xwd -silent -id "$window" -out "$out/$name.xwd"
  convert "$out/$name.xwd" "$out/$name-window.png"
  rm -f "$out/$name.xwd"
  echo "Screenshot of the $name client: $out/$name-window.png"
done
