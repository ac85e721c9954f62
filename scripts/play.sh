#!/bin/bash
# Installs what is missing, builds in Release, then starts the Server and the
# ArenaClient windows, every one of them reachable on the screen. Without a
# display it plays a short scripted match on a private Xvfb instead and saves
# a screenshot of each window.
#
#   bash scripts/play.sh [--clients N] [--server HOST[:PORT]] [--name NAME]
#
# --clients N   windows to open (default 2; 1 to play alone against others)
# --server      passed to every client; when it names another machine, no
#               local Server is started
# --name NAME   passed to the clients: the first is NAME, the others NAME 2...
set -euo pipefail
cd "$(dirname "$0")/.."

clients=2
server=""
name=""
while [ $# -gt 0 ]; do
  case "$1" in
    --clients) clients="${2:-}"; shift 2 || { echo "play.sh: --clients needs a value" >&2; exit 2; } ;;
    --clients=*) clients="${1#*=}"; shift ;;
    --server) server="${2:-}"; shift 2 || { echo "play.sh: --server needs a value" >&2; exit 2; } ;;
    --server=*) server="${1#*=}"; shift ;;
    --name) name="${2:-}"; shift 2 || { echo "play.sh: --name needs a value" >&2; exit 2; } ;;
    --name=*) name="${1#*=}"; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "play.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if ! [[ "$clients" =~ ^[1-9][0-9]?$ ]]; then
  echo "play.sh: bad value '$clients' for --clients (1 to 99)" >&2
  exit 2
fi

# A server named on this machine (loopback or one of its own addresses) is
# started here on the port asked for; one on another machine is only joined.
start_server=1
server_port=15000
if [ -n "$server" ]; then
  host="${server%%:*}"
  [ "$host" != "$server" ] && server_port="${server#*:}"
  start_server=0
  case "$host" in
    localhost|127.*) start_server=1 ;;
    *)
      for own in $(hostname -I 2>/dev/null || true); do
        [ "$own" = "$host" ] && start_server=1
      done
      ;;
  esac
fi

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

window_width=1920
scripted=0
if [ -z "${DISPLAY:-}" ]; then
  scripted=1
  display_number=90
  while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
  Xvfb ":$display_number" -screen 0 $((window_width * clients))x1080x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.1; done
  export DISPLAY=":$display_number"
  echo "No display: playing a scripted match on Xvfb $DISPLAY"
fi

# Side by side when the screen holds them all; otherwise each window a step
# lower and to the right of the one before, so every title bar shows.
read -r screen_width _ < <(xdotool getdisplaygeometry 2>/dev/null || echo "$window_width 1080")
side_by_side=0
[ "$screen_width" -ge $((window_width * clients)) ] && side_by_side=1
step=48

if [ "$start_server" -eq 1 ]; then
  # Walls around the match: players see where they are and where the others are.
  server_options=(--port "$server_port" --arena 2000x1500)
  # Named by one of this machine's own addresses: the others reach it there.
  [ -n "$server" ] && [[ ! "${server%%:*}" =~ ^(localhost|127\.) ]] && server_options+=(--bind 0.0.0.0)
  "$bin/server/Server" "${server_options[@]}" > "$out/server.out" 2> "$out/server.err" &
  pids+=($!)
  sleep 0.5
  echo "Server on port $server_port; its console: $out/server.out"
fi

# Sets window to the new client's window and adds its pid (not run in a
# subshell, so that the pids reach the clean-up).
start_client() { # folder name, x, y, options...
  local folder="$1" x="$2" y="$3" before after
  shift 3
  before=$(xdotool search --name '^Zentrofa$' 2>/dev/null | sort || true)
  XDG_DATA_HOME="$out/$folder" XDG_CONFIG_HOME="$out/$folder" "$bin/client/ArenaClient" "$@" > "$out/$folder.out" 2> "$out/$folder.err" &
  pids+=($!)
  window=""
  for _ in $(seq 100); do
    after=$(xdotool search --name '^Zentrofa$' 2>/dev/null | sort || true)
    window=$(comm -13 <(echo "$before") <(echo "$after") | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -n "$window" ]; then xdotool windowmove "$window" "$x" "$y" > /dev/null 2>&1 || true; fi
}

windows=()
client_pids=()
for index in $(seq 1 "$clients"); do
  options=()
  [ -n "$server" ] && options+=(--server "$server")
  if [ -n "$name" ]; then
    if [ "$index" -eq 1 ]; then options+=(--name "$name"); else options+=(--name "$name $index"); fi
  fi
  if [ "$side_by_side" -eq 1 ]; then
    x=$(((index - 1) * window_width)); y=0
  else
    x=$(((index - 1) * step)); y=$(((index - 1) * step))
  fi
  start_client "client$index" "$x" "$y" "${options[@]}"
  windows+=("$window")
  client_pids+=("${pids[-1]}")
done

if [ "$scripted" -eq 0 ]; then
  echo "Z Q S D move, T fires towards the pointer."
  if [ "$clients" -gt 1 ]; then
    echo "Switch between the windows with Alt+Tab, or click a window's title bar;"
    echo "the window that has the focus is the one the keys move."
  fi
  echo "Close every window to end. Logs: $out/client*/VornWorks/Zentrofa/Client/ThreadsLogs/"
  while :; do
    alive=0
    for pid in "${client_pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" -eq 0 ] && break
    sleep 0.5
  done
  exit 0
fi

# The scripted match: the first player walks right and down, firing.
sleep 1
first="${windows[0]}"
xdotool windowfocus --sync "$first" 2>/dev/null || xdotool windowfocus "$first"
xdotool mousemove 1800 900
xdotool keydown d; sleep 0.6; xdotool keydown s; xdotool keydown t; sleep 0.4
xdotool keyup t; xdotool keyup s; xdotool keyup d
sleep 0.5
for index in "${!windows[@]}"; do
  window="${windows[$index]}"
  label="client$((index + 1))"
  [ "$index" -eq 0 ] && label=first
  [ "$index" -eq 1 ] && label=second
  xwd -silent -id "$window" -out "$out/$label.xwd"
  convert "$out/$label.xwd" "$out/$label-window.png"
  rm -f "$out/$label.xwd"
  echo "Screenshot of the $label client: $out/$label-window.png"
done
