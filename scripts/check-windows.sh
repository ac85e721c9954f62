#!/bin/bash
# The Windows stage's checks, after `cmake --build --preset windows`: both
# programs import Windows system libraries only, the wine tests (ctest --preset
# wine) and the Windows zip, unpacked, with both programs' --help under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

# A static program that asks Windows for its own system libraries only:
# no MinGW runtime, no SFML or FreeType DLL to ship beside it.
for exe in build/windows/client/ArenaClient.exe build/windows/server/Server.exe; do
  imports="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
  while read -r dll; do
    case "$dll" in
      kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | bcrypt.dll | \
        opengl32.dll | winmm.dll | ws2_32.dll | iphlpapi.dll | msvcrt.dll | api-ms-win-crt-*.dll) ;;
      *) echo "$exe imports $dll, which is not a Windows system library" >&2 && exit 1 ;;
    esac
  done <<< "$imports"
  echo "checked $(basename "$exe"): imports $(tr '\n' ' ' <<< "$imports")"
done
# The windows tests fail, rather than skip, without wine or the programs:
# the wine preset sets ZENTROFA_REQUIRE_WINE.
ctest --preset wine --timeout 900
# The Windows zip, unpacked: both programs answer --help under wine from it.
rm -rf build/windows/packages
(cd build/windows && cpack -G ZIP -B packages > /dev/null)
zip_file=(build/windows/packages/*.zip)
zip_folder="$(mktemp -d)"
trap 'rm -rf "$zip_folder"' EXIT
(cd "$zip_folder" && cmake -E tar xf "$OLDPWD/${zip_file[0]}")
texts=(README-Windows.txt LICENSE.txt SFML-LICENCE.txt FreeType-LICENCE.txt MinGW-w64-LICENCE.txt)
for file in ArenaClient.exe Server.exe LiberationSans-Regular.ttf LiberationSans-LICENCE.txt "${texts[@]}"; do
  test -f "$zip_folder/$file" || { echo "the Windows zip has no $file" >&2; exit 1; }
done
# Notepad before Windows 10 shows a text with bare LF line ends as one line.
for text in "${texts[@]}"; do
  if grep -q $'[^\r]$\|^$' "$zip_folder/$text"; then
    echo "$text in the Windows zip has lines that do not end in CR LF" >&2
    exit 1
  fi
done
grep -q "^Copyright (c) 2026 The Zentrofa developers" "$zip_folder/LICENSE.txt"
grep -q "^Portions of this software are copyright (c) [0-9-]* The FreeType Project" "$zip_folder/FreeType-LICENCE.txt"
wine_prefix="${WINEPREFIX:-$HOME/.cache/zentrofa-wine}"
# Wine's server makes its folder under TMPDIR and leaves it there.
mkdir "$zip_folder/tmp"
for program in ArenaClient Server; do
  usage="$(TMPDIR="$zip_folder/tmp" WINEPREFIX="$wine_prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wine "$zip_folder/$program.exe" --help | tr -d '\r')"
  grep -qx "Usage: $program \[options\]" <<< "$usage"
done
TMPDIR="$zip_folder/tmp" WINEPREFIX="$wine_prefix" wineserver -w
rm -rf "$zip_folder"
echo "checked $(basename "${zip_file[0]}"): both programs, the font, the licences and notices, the players' text; both --help under wine"
