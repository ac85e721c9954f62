#!/bin/bash
# Builds the OCI image of the relay server from nothing (no base image): the
# program, the libraries it loads and a user to run it as.
#   scripts/build-image.sh SERVER_PROGRAM [IMAGE]     (default zentrofa-server:VERSION)
# SERVER_PROGRAM is best the one of the Debian package (stripped). With
# ZENTROFA_IMAGE_STORE set, buildah keeps its images in that folder instead of
# the system's store (the test command's way, removed afterwards).
set -euo pipefail
cd "$(dirname "$0")/.."

program="$1"
version="$(sed -n 's/^project(Zentrofa VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
image="${2:-zentrofa-server:${version}}"
store=()
if [ -n "${ZENTROFA_IMAGE_STORE:-}" ]; then
  store=(--root "$ZENTROFA_IMAGE_STORE/root" --runroot "$ZENTROFA_IMAGE_STORE/run" --storage-driver vfs)
fi
# The user the server runs as: no name on the host, no rights in the image
# but its log folder.
uid=65532
data=/var/lib/zentrofa-server

staging="$(mktemp -d)"
container=""
cleanup() {
  rm -rf "$staging"
  if [ -n "$container" ]; then
    buildah "${store[@]}" rm "$container" > /dev/null || true
  fi
}
trap cleanup EXIT

mkdir -p "$staging/usr/games" "$staging/etc" "$staging$data"
install -m 0755 "$program" "$staging/usr/games/zentrofa-server"
# Every library the dynamic loader would load, and the loader, at the paths
# the program asks for them by.
while read -r library; do
  mkdir -p "$staging$(dirname "$library")"
  cp -L "$library" "$staging$library"
  # Each library travels with its Debian package's copyright file, as a
  # package would install it.
  package="$(dpkg -S "$library" 2> /dev/null || dpkg -S "$(realpath "$library")")"
  package="${package%%:*}"
  mkdir -p "$staging/usr/share/doc/$package"
  cp "/usr/share/doc/$package/copyright" "$staging/usr/share/doc/$package/copyright"
done < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }')
mkdir -p "$staging/usr/share/doc/zentrofa-server"
cp packaging/debian/copyright "$staging/usr/share/doc/zentrofa-server/copyright"
echo "zentrofa:x:${uid}:${uid}:Zentrofa relay:${data}:/nonexistent" > "$staging/etc/passwd"
echo "zentrofa:x:${uid}:" > "$staging/etc/group"

container="$(buildah "${store[@]}" from scratch)"
buildah "${store[@]}" copy "$container" "$staging" / > /dev/null
buildah "${store[@]}" copy --chown "${uid}:${uid}" "$container" "$staging$data" "$data" > /dev/null
buildah "${store[@]}" config \
  --user "${uid}:${uid}" \
  --workingdir "$data" \
  --env "XDG_DATA_HOME=${data}" \
  --volume "$data" \
  --port 15000/udp \
  --port 9100/tcp \
  --stop-signal SIGTERM \
  --entrypoint '["/usr/games/zentrofa-server"]' \
  --cmd '["--bind", "0.0.0.0", "--quiet", "--arena", "2000x1500"]' \
  --label "org.opencontainers.image.title=zentrofa-server" \
  --label "org.opencontainers.image.version=${version}" \
  --label "org.opencontainers.image.description=Relay server of the Zentrofa arena game; with --metrics 0.0.0.0:9100 it serves Prometheus metrics at :9100/metrics" \
  "$container"
buildah "${store[@]}" commit --quiet --format oci "$container" "$image" > /dev/null
echo "$image"
