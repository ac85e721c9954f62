#!/bin/bash
# Fails when an option that a program's --help lists is missing from one of
# the documents given (its manual page, the README), and says which option is
# missing where. Usage: check-documented-options.sh PROGRAM DOCUMENT...
set -euo pipefail
program="$1"
shift
name="$(basename "$program")"
help="$("$program" --help)"
# Options are the words that start an indented line of the usage: "  --port N".
mapfile -t options < <(grep -oE '^ +--[a-z][a-z0-9-]*' <<< "$help" | tr -d ' ' | sort -u)
if [ ${#options[@]} -eq 0 ]; then
  echo "$name --help lists no option: is this the usage?" >&2
  exit 1
fi
missing=0
for document in "$@"; do
  # In a manual page's source a hyphen is written \-.
  text="$(sed 's/\\-/-/g' "$document")"
  for option in "${options[@]}"; do
    if ! grep -qE -- "(^|[^a-z0-9-])${option}([^a-z0-9-]|\$)" <<< "$text"; then
      echo "$name --help lists $option, missing from $document" >&2
      missing=1
    fi
  done
done
if [ "$missing" -ne 0 ]; then
  exit 1
fi
echo "$name: ${#options[@]} options, each in $*"
