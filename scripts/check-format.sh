#!/bin/bash
# Fails when a source file differs from what clang-format would make of it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- \
  'shared/*.h' 'shared/*.cpp' 'client/*.h' 'client/*.cpp' 'client/*.inl' \
  'server/*.h' 'server/*.cpp' 'tests/*.h' 'tests/*.cpp' 'tests/*.inl' 'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp')
clang-format --dry-run --Werror "${files[@]}"
echo "Format check passed: ${#files[@]} files."
