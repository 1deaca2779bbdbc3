#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and
# only those that are missing. Safe to run again.
set -euo pipefail

# zlib1g-dev gives qv-mkdist its deflate; the self-extracting stub compiles
# in the decoders of zlib and bzip2 from the sources of the installed
# zlib1g-dev and libbz2-dev (fetch-decoder-sources.sh, with dpkg-dev) and
# LZMA's from lzma-dev, which ships its decoder's source. zip, unzip,
# libarchive-tools (bsdtar) and python3 make and check the archives of the
# stub's tests; time measures the
# builder's peak memory in its benchmark. mtools and dosfstools (fsck.fat,
# mkfs.fat) are the oracles of the diskette and hard-disk image tests, whose
# partition tables fdisk's sfdisk writes; xorriso and genisoimage (with its
# isoinfo) make and read back the CD images of the ISO tests; dosbox, where
# it runs, reads the written images as emulator users would, and strace
# stops an installation into one at a chosen write. clang-14 and libclang-rt-14-dev
# build the fuzz targets with libFuzzer; lintian checks the Debian package.
# The Windows build uses mingw-w64 with its zlib and runs its tests under
# wine.
packages=(
  g++ cmake ninja-build pkg-config clang-format git
  libncurses-dev libgtest-dev libgmock-dev libvterm-dev
  zlib1g-dev libbz2-dev lzma-dev
  tmux unzip zip libarchive-tools python3 procps util-linux time
  dpkg-dev file lintian
  mtools dosfstools fdisk xorriso genisoimage dosbox strace
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

here="$(dirname "$0")"
if [ ${#missing[@]} -eq 0 ]; then
  "$here/fetch-decoder-sources.sh"
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "Run as root, or install these packages: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
"$here/fetch-decoder-sources.sh"
