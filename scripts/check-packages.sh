#!/bin/bash
# The Debian packages of a release build, unpacked where nothing is installed:
# each checked by lintian (no error, no warning), its commands answering under
# their installed names, its files checked by their own validators, the
# server's unit by systemd's, and the server's container image
# (scripts/check-image.sh). Needs the release build's packaged_server_relay_check.
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf build/release/packages
(cd build/release && cpack -G DEB -B packages > /dev/null)
game=(build/release/packages/zentrofa_*.deb)
server=(build/release/packages/zentrofa-server_*.deb)
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "${game[0]}" "$unpacked/game"
dpkg-deb -x "${server[0]}" "$unpacked/server"
lint_status=0
# lintian leaves its index files in TMPDIR.
mkdir "$unpacked/tmp"
lint="$(TMPDIR="$unpacked/tmp" lintian --fail-on error,warning --display-info \
  "${game[0]}" "${server[0]}" 2>&1)" || lint_status=$?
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
grep -qx 'ZENTROFA_SERVER_OPTIONS="--bind 0.0.0.0 --quiet --arena 2000x1500"' "$unpacked/server/etc/default/zentrofa-server"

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
