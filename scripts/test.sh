#!/bin/bash
# Installs what is missing, checks the format, then builds and runs the whole
# suite three times: a debug build, AddressSanitizer with UndefinedBehaviorSanitizer,
# and ThreadSanitizer (on every test that draws nothing).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh

jobs=$(nproc)
for preset in ${ZENTROFA_TEST_PRESETS:-debug asan tsan}; do
  echo "=== ${preset} ==="
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --timeout 300
done
