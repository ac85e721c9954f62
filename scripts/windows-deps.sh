#!/bin/bash
# Builds SFML and FreeType for 64-bit Windows from Debian's source packages,
# once, into a prefix outside the clone (beside the compiler cache), for the
# windows preset to link ArenaClient.exe against:
#
#   bash scripts/windows-deps.sh          # prints the prefix on its last line
#
# The prefix's name holds a hash of the two source versions and the toolchain
# file, so that a change to either builds a new prefix; a complete one is
# reused at once. The sources come through `apt-get source`
# with an apt configuration of its own (sources, lists and cache under the
# prefix's parent): the machine's apt setup is neither read nor changed, and
# apt checks the archive's signatures with the machine's Debian keyring. The
# lists are read again once a day (ZENTROFA_WINDOWS_DEPS_REFRESH=1: now), so
# that a security update of either package is built soon after it lands.
# Run by the Windows stage of the test command; Linux players never need it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/MinGW64.cmake"
keyring="/usr/share/keyrings/debian-archive-keyring.gpg"
cache_root="${ZENTROFA_WINDOWS_DEPS_CACHE:-$HOME/.cache/zentrofa-windows-deps}"

for tool in apt-get dpkg-source x86_64-w64-mingw32-g++-posix cmake sha256sum; do
  if ! command -v "$tool" > /dev/null; then
    echo "windows-deps.sh: $tool is missing (bash scripts/install-deps.sh)" >&2
    exit 1
  fi
done
if [ ! -r "$keyring" ]; then
  echo "windows-deps.sh: no Debian keyring at $keyring (debian-archive-keyring)" >&2
  exit 1
fi

# The suites the machine uses, security updates included, for source packages.
apt_root="$cache_root/apt"
mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/sources.d"
cat > "$apt_root/sources.d/debian-src.sources" << SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $keyring

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: $keyring
SOURCES
: > "$apt_root/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_root/sources.list"
  -o "Dir::Etc::SourceParts=$apt_root/sources.d"
  -o "Dir::State::Lists=$apt_root/lists"
  -o "Dir::State::Status=/dev/null"
  -o "Dir::Cache=$apt_root/cache"
  -o "Debug::NoLocking=1"
)
# As root, apt would hand the downloads to its _apt user, who cannot reach a
# folder in root's home; it says so and downloads as root all the same.
if [ "$(id -u)" -eq 0 ]; then
  apt_options+=(-o "APT::Sandbox::User=root")
fi
stamp="$apt_root/updated"
if [ "${ZENTROFA_WINDOWS_DEPS_REFRESH:-0}" = 1 ] || [ -z "$(find "$stamp" -mmin -1440 2> /dev/null)" ]; then
  echo "windows-deps.sh: reading the archive's source lists" >&2
  apt-get "${apt_options[@]}" -qq update >&2
  touch "$stamp"
fi

# The version the archive offers now, from the name of its .dsc file.
source_version() {
  apt-get "${apt_options[@]}" -qq source --print-uris "$1" |
    sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p"
}
sfml_version="$(source_version libsfml)"
freetype_version="$(source_version freetype)"
if [ -z "$sfml_version" ] || [ -z "$freetype_version" ]; then
  echo "windows-deps.sh: the archive offers no libsfml or freetype source package" >&2
  exit 1
fi
# Raise recipe when the build options below change, so that the next run builds
# with them.
recipe=1
hash="$( (echo "recipe $recipe libsfml $sfml_version freetype $freetype_version" && cat "$toolchain") |
  sha256sum | cut -c1-16)"
prefix="$cache_root/$hash"
# The windows preset links against "current", and checks that it was built
# with the toolchain file it uses.
publish() {
  ln -sfn "$hash" "$cache_root/current"
  echo "$prefix"
}
if [ -f "$prefix/.complete" ]; then
  publish
  exit 0
fi

work="$(mktemp -d "$cache_root/.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
echo "windows-deps.sh: fetching libsfml $sfml_version and freetype $freetype_version" >&2
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source \
  "libsfml=$sfml_version" "freetype=$freetype_version" > /dev/null)
sfml_source="$(find "$work/src" -maxdepth 1 -type d -name 'libsfml-*' | head -n1)"
freetype_source="$(find "$work/src" -maxdepth 1 -type d -name 'freetype-*' | head -n1)"
if [ -z "$sfml_source" ] || [ -z "$freetype_source" ]; then
  echo "windows-deps.sh: the source packages did not unpack" >&2
  exit 1
fi

# Configures, builds and installs one package; its output is shown only when
# it fails.
build() {
  local name="$1" source="$2"
  shift 2
  echo "windows-deps.sh: building $name" >&2
  if ! cmake -S "$source" -B "$work/build-$name" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -Wno-dev "$@" > "$work/$name.log" 2>&1 ||
    ! cmake --build "$work/build-$name" -j "$(nproc)" --target install >> "$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log" >&2
    exit 1
  fi
}

rm -rf "$prefix"
build freetype "$freetype_source" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# Debian's SFML source drops the Windows copies of its dependencies (extlibs),
# so FreeType is the one just built, named outright for SFML's static lookup.
build sfml "$sfml_source" \
  -DSFML_BUILD_AUDIO=OFF -DSFML_BUILD_NETWORK=OFF \
  -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOC=OFF \
  -DSFML_USE_STATIC_STD_LIBS=ON -DSFML_USE_SYSTEM_DEPS=ON \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"

# The licences travel with the libraries linked into the executable.
mkdir -p "$prefix/share/licences"
cp "$sfml_source/license.md" "$prefix/share/licences/SFML.md"
cp "$freetype_source/docs/FTL.TXT" "$prefix/share/licences/FreeType.txt"
printf 'libsfml %s\nfreetype %s\n' "$sfml_version" "$freetype_version" > "$prefix/versions"
sha256sum < "$toolchain" | cut -d' ' -f1 > "$prefix/toolchain.sha256"
touch "$prefix/.complete"
publish
