#!/bin/bash
# Installs, from Debian's packages, whatever the build, the game and the tests
# need and the machine lacks. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  # The layout check (scripts/check-rooms.py).
  python3
  libsfml-dev
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  clang-format ccache
  # LLVM's linker, for the sanitizer and fuzz builds' many test programs.
  lld
  clang-14 libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils imagemagick xauth
  # Keyboard layouts set on the test's X server (setxkbmap fr).
  x11-xkb-utils xkb-data
  fonts-liberation2
  # The Windows build: MinGW-w64's compiler with POSIX threads (the other
  # variant has no std::thread), and wine to run Server.exe in the tests
  # (wine64 is the loader, wine the commands wine and wineserver).
  g++-mingw-w64-x86-64-posix wine64 wine
  # SFML and FreeType for Windows, from Debian's source packages
  # (scripts/windows-deps.sh): dpkg-source unpacks them, the keyring checks them.
  dpkg-dev debian-archive-keyring
  # The package checks: Debian's own checker, the desktop entry's and the
  # AppStream metadata's validators, systemd's unit checks, and the server's
  # container image built from nothing and run (runc: crun refuses machines
  # that still mount cgroup v1).
  lintian desktop-file-utils appstream systemd
  buildah podman runc
  # The server's metrics: prometheus-cpp's exposer, linked into the Server;
  # a real Prometheus and its promtool for the test that scrapes it.
  prometheus-cpp-dev prometheus
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Debian's prometheus starts and enables a service of its own; the test starts
# Prometheus itself, on ports of its own, so the system's is stopped and
# disabled (without systemd running, the disabling still takes).
if [[ " ${missing[*]} " == *" prometheus "* ]]; then
  "${sudo_cmd[@]}" systemctl disable --now prometheus > /dev/null 2>&1 ||
    "${sudo_cmd[@]}" systemctl disable prometheus > /dev/null 2>&1 || true
  "${sudo_cmd[@]}" invoke-rc.d prometheus stop > /dev/null 2>&1 || true
fi
