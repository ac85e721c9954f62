#!/bin/bash
# Builds the server's OCI image (scripts/build-image.sh) in a store of its
# own and checks it: its settings, then, where this machine lets podman run
# containers, the image itself on the host's network: --help, a relay between
# two test players on loopback, the user it runs as, its log in the volume and
# a clean stop by SIGTERM. Where podman cannot run one, it says why and runs
# the image's own server, loader and libraries from its unpacked files instead.
#   scripts/check-image.sh SERVER_PROGRAM RELAY_CHECK_PROGRAM
# Everything it made (store, containers, volume) is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

program="$1"
relay_check="$2"
store="$(mktemp -d)"
export ZENTROFA_IMAGE_STORE="$store"
podman=(podman --root "$store/root" --runroot "$store/run" --storage-driver vfs
  --cgroup-manager=cgroupfs --events-backend=file)
buildah=(buildah --root "$store/root" --runroot "$store/run" --storage-driver vfs)
# runc where installed: crun refuses the cgroup v1 hierarchies that some
# machines (this one) still mount. podman's default limits of open files and
# processes are above what such a machine lets a process set: the server
# needs a handful of each.
run_options=(--network host --ulimit nofile=1024:1024 --ulimit nproc=4096:4096)
if command -v runc > /dev/null; then
  run_options+=(--runtime runc)
fi
name="zentrofa-image-check-$$"
server_pid=""
cleanup() {
  "${podman[@]}" rm --force --time 0 "$name" > /dev/null 2>&1 || true
  if [ -n "$server_pid" ]; then
    kill -KILL "$server_pid" 2> /dev/null || true
  fi
  "${buildah[@]}" rm --all > /dev/null 2>&1 || true
  "${podman[@]}" rmi --all --force > /dev/null 2>&1 || true
  # Whatever podman left mounted in the store (its shared-memory folders).
  grep -o " $store[^ ]*" /proc/mounts | sort -r | xargs -r umount -l 2> /dev/null || true
  rm -rf "$store"
}
trap cleanup EXIT

image="$(bash scripts/build-image.sh "$program" zentrofa-server:check)"
inspect() { "${podman[@]}" image inspect --format "$1" "$image"; }
[ "$(inspect '{{.Config.User}}')" = "65532:65532" ]
[ "$(inspect '{{json .Config.Entrypoint}}')" = '["/usr/games/zentrofa-server"]' ]
[ "$(inspect '{{json .Config.Cmd}}')" = '["--bind","0.0.0.0","--quiet","--arena","2000x1500"]' ]
[ "$(inspect '{{json .Config.Env}}')" = '["XDG_DATA_HOME=/var/lib/zentrofa-server"]' ]
[ "$(inspect '{{json .Config.Volumes}}')" = '{"/var/lib/zentrofa-server":{}}' ]
[ "$(inspect '{{.Config.StopSignal}}')" = "SIGTERM" ]
# Its own licence, and the copyright file of every Debian library it copied.
files="$("${buildah[@]}" mount "$("${buildah[@]}" from "$image")")"
grep -q '^License: Expat$' "$files/usr/share/doc/zentrofa-server/copyright"
for library in "$files"/lib/x86_64-linux-gnu/*.so* "$files"/usr/lib/x86_64-linux-gnu/*.so*; do
  [ -e "$library" ] || continue
  package="$(dpkg -S "${library#"$files"}" 2> /dev/null || dpkg -S "$(realpath "${library#"$files"}")")"
  test -f "$files/usr/share/doc/${package%%:*}/copyright" ||
    { echo "the image has ${library#"$files"} without its copyright file" >&2; exit 1; }
done
size="$(inspect '{{.Size}}')"
echo "image $image: $((size / 1024)) KiB, user 65532, --bind 0.0.0.0 --quiet --arena 2000x1500, stopped by SIGTERM"

# A UDP port of loopback that nothing holds (/proc/net/udp lists ports in hex).
free_port() {
  local port
  while :; do
    port=$(shuf -i 20000-59999 -n 1)
    if ! grep -qi ":$(printf '%04X' "$port") " /proc/net/udp; then
      echo "$port"
      return
    fi
  done
}
wait_for() { # seconds, then a command that must come true
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then
      return 1
    fi
    sleep 0.2
  done
}
logs="$store/logs"
mkdir -p "$logs"
chown 65532:65532 "$logs"
log_file="$logs/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs"
port="$(free_port)"
# The image's defaults bind every interface; here the server keeps to
# loopback, as every test does.
# Its metrics on a TCP port that nothing holds either (a taken one would stop
# the server at start).
metrics_port="$(free_port)"
while grep -qi ":$(printf '%04X' "$metrics_port") " /proc/net/tcp /proc/net/tcp6 2> /dev/null; do
  metrics_port="$(free_port)"
done
arguments=(--bind 127.0.0.1 --port "$port" --quiet --metrics "127.0.0.1:$metrics_port")
# Its metrics as Prometheus reads them, through bash's own /dev/tcp: the two
# greetings and the report of the relay check are counted. (Not the players
# present: once the check has ended, its closed ports may already have sent
# them away.)
metrics_count_the_check() {
  local answer
  answer="$(exec 3<> "/dev/tcp/127.0.0.1/$metrics_port" &&
    printf 'GET /metrics HTTP/1.0\r\n\r\n' >&3 && cat <&3)" || return 1
  grep -q '^zentrofa_datagrams_received_total{type="hello"} 2$' <<< "$answer" &&
    grep -q '^zentrofa_datagrams_received_total{type="position"} 1$' <<< "$answer"
}

# (podman's refusals may hold NUL bytes, which a shell variable cannot.)
if help="$("${podman[@]}" run --rm "${run_options[@]}" "$image" --help 2>&1 | tr -d '\0')"; then
  grep -qx 'Usage: zentrofa-server \[options\]' <<< "$help"
  "${podman[@]}" run --detach --name "$name" "${run_options[@]}" \
    --volume "$logs:/var/lib/zentrofa-server" "$image" "${arguments[@]}" > /dev/null
  console() { "${podman[@]}" logs "$name" 2>&1; }
  wait_for 30 grep -q 'Waiting a message' <(console) ||
    { echo "the image's server did not come up:" >&2; console | tail -3 >&2; exit 1; }
  pid="$("${podman[@]}" inspect --format '{{.State.Pid}}' "$name")"
  [ "$(stat -c %u "/proc/$pid")" = 65532 ] || { echo "the image's server does not run as 65532" >&2; exit 1; }
  ZENTROFA_PACKAGED_SERVER_PORT="$port" "$relay_check" > /dev/null
  wait_for 10 metrics_count_the_check || { echo "the image's server did not count the relay check's datagrams in its metrics" >&2; exit 1; }
  "${podman[@]}" stop --time 10 "$name" > /dev/null
  code="$("${podman[@]}" inspect --format '{{.State.ExitCode}}' "$name")"
  [ "$code" = 0 ] || { echo "the image's server ended with code $code on SIGTERM" >&2; exit 1; }
  grep -q "Successfully bound on port: $port" <(console)
  how="podman ($("${podman[@]}" --version | cut -d' ' -f3), runtime $(basename "$("${podman[@]}" inspect --format '{{.OCIRuntime}}' "$name")"))"
else
  echo "podman cannot run a container on this machine, so the image's files are run instead:" >&2
  echo "$help" | head -3 >&2
  root="$("${buildah[@]}" mount "$("${buildah[@]}" from "$image")")"
  loader=("$root/lib64/ld-linux-x86-64.so.2" --library-path "$root/lib/x86_64-linux-gnu")
  "${loader[@]}" "$root/usr/games/zentrofa-server" --help | grep -qx 'Usage: zentrofa-server \[options\]'
  XDG_DATA_HOME="$logs" "${loader[@]}" "$root/usr/games/zentrofa-server" "${arguments[@]}" \
    > "$store/console" 2>&1 &
  server_pid=$!
  wait_for 30 grep -q 'Waiting a message' "$store/console"
  ZENTROFA_PACKAGED_SERVER_PORT="$port" "$relay_check" > /dev/null
  wait_for 10 metrics_count_the_check || { echo "the image's server did not count the relay check's datagrams in its metrics" >&2; exit 1; }
  kill -TERM "$server_pid"
  code=0
  wait "$server_pid" || code=$?
  server_pid=""
  [ "$code" = 0 ] || { echo "the image's server ended with code $code on SIGTERM" >&2; exit 1; }
  how="its unpacked files, without podman"
fi
# Two greetings and a report, each logged with its size and dump.
[ "$(grep -c 'Message of size 1056 bytes received' "$log_file")" -ge 3 ]
echo "checked $image through $how: --help, a relay on 127.0.0.1:$port, its metrics, log in the volume, exit 0 on SIGTERM"
