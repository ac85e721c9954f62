#!/bin/bash
# Fails when code outside the platform layer and the two entry points asks
# which system it is built for: everything that differs between Windows and
# POSIX belongs behind a seam in shared/Platform or client/Platform.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t found < <(git grep -l -E '\b_WIN32\b|\bWIN32_LEAN_AND_MEAN\b|__linux__|__unix__' -- \
  'shared/*' 'client/*' 'server/*' 'tests/*' 'bench/*' 'fuzz/*' \
  ':!shared/Platform/*' ':!client/Platform/*' ':!server/Main.cpp' ':!client/Main.cpp' \
  ':!*CMakeLists.txt' || true)
if [ ${#found[@]} -gt 0 ]; then
  echo "System tests outside the platform layer: ${found[*]}" >&2
  exit 1
fi
echo "Platform check passed."
