#!/usr/bin/env bash
# Builds the two archive libraries Debian has no mingw-w64 build of, bzip2
# and liblzma, as static libraries for x86_64-w64-mingw32, from their Debian
# source packages. apt fetches the sources through a private sources list
# (the system's own stays untouched) and checks them against the signed
# index. Sources and results live in a cache folder outside the repository:
#   ${QV_MINGW_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/qv-install/mingw-w64}
# with the libraries and headers in its prefix/ folder, where the windows
# preset's toolchain (cmake/mingw-w64.cmake) finds them. Safe to run again:
# nothing is done once both libraries are there.
set -euo pipefail

cache="${QV_MINGW_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/qv-install/mingw-w64}"
prefix="$cache/prefix"
if [ -f "$prefix/lib/libbz2.a" ] && [ -f "$prefix/lib/liblzma.a" ]; then
  exit 0
fi

here="$(cd "$(dirname "$0")/.." && pwd)"
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

echo "Building bzip2 and liblzma for mingw-w64 in $cache"
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$cache/src" \
  "$prefix/lib" "$prefix/include"
cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
LIST
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" -qq update
# apt-get source checks each file against the signed index and unpacks it
# with Debian's patches applied.
(cd "$cache/src" && rm -rf bzip2-* xz-utils-* && apt-get "${apt_options[@]}" -qq source bzip2 xz-utils >/dev/null)

# bzip2: its library is seven C files.
bzip2_src="$(find "$cache/src" -maxdepth 1 -type d -name 'bzip2-*' | head -n1)"
bzip2_obj="$cache/build/bzip2"
rm -rf "$bzip2_obj" && mkdir -p "$bzip2_obj"
for f in blocksort huffman crctable randtable compress decompress bzlib; do
  "$cc" -O2 -D_FILE_OFFSET_BITS=64 -c "$bzip2_src/$f.c" -o "$bzip2_obj/$f.o"
done
"$ar" rcs "$prefix/lib/libbz2.a" "$bzip2_obj"/*.o
cp "$bzip2_src/bzlib.h" "$prefix/include/"

# liblzma: xz's own CMake build, its liblzma target alone. LZMA_API_STATIC
# must be defined by whoever includes lzma.h, or it asks for the DLL.
xz_src="$(find "$cache/src" -maxdepth 1 -type d -name 'xz-utils-*' | head -n1)"
xz_build="$cache/build/xz"
rm -rf "$xz_build"
cmake -S "$xz_src" -B "$xz_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF >/dev/null
cmake --build "$xz_build" --target liblzma >/dev/null
cp "$xz_build/liblzma.a" "$prefix/lib/"
cp -r "$xz_src/src/liblzma/api/lzma.h" "$xz_src/src/liblzma/api/lzma" "$prefix/include/"
echo "bzip2 and liblzma for mingw-w64 are in $prefix"
