#!/bin/bash
# Runs the cases of one test program that a GoogleTest filter selects, and
# fails when it selects none: GoogleTest 1.12 passes a run of no test.
# Usage: bash scripts/one-test.sh PROGRAM FILTER [other GoogleTest options]
# e.g.   bash scripts/one-test.sh build/asan/tests/server/server_default_port_tests '*Relay*'
set -euo pipefail
if [ "$#" -lt 2 ]; then
  echo "usage: bash scripts/one-test.sh PROGRAM FILTER [GoogleTest options]" >&2
  exit 2
fi
program="$1"
filter="$2"
shift 2
# Cases are listed two spaces in, under their suite's line.
# (Listed first: grep -q would stop reading a long list, and under pipefail
# the program's broken pipe would then read as "none".)
listed="$("$program" --gtest_filter="$filter" --gtest_list_tests)"
if ! grep -q '^  ' <<< "$listed"; then
  echo "no case of $(basename "$program") matches '$filter'" >&2
  exit 1
fi
exec "$program" --gtest_filter="$filter" "$@"
