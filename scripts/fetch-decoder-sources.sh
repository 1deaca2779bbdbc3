#!/usr/bin/env bash
# Fetches the sources of the two libraries whose decoders the self-extracting
# stub compiles in with flags of its own, zlib (inflate and its CRC) and
# bzip2: the Debian source packages of the versions installed here (those of
# zlib1g-dev and libbz2-dev), so that the stub carries the code the system
# has. apt fetches them through a private sources list (the system's own
# stays untouched) and checks them against the signed index. They live in a
# cache folder outside the repository, one folder per version:
#   ${QV_DECODER_SOURCES:-${XDG_CACHE_HOME:-$HOME/.cache}/qv-install/decoder-sources}
# whose sources.cmake names them for the build (tools/CMakeLists.txt). Safe
# to run again: nothing is fetched while the installed versions' sources are
# there.
set -euo pipefail

cache="${QV_DECODER_SOURCES:-${XDG_CACHE_HOME:-$HOME/.cache}/qv-install/decoder-sources}"
mkdir -p "$cache"

# package, the -dev package whose version it must be, a file of its library.
libraries=("zlib zlib1g-dev inflate.c" "bzip2 libbz2-dev decompress.c")

apt_ready=false
prepare_apt() {
  "$apt_ready" && return 0
  local codename keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  apt_dir="$cache/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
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
  apt_ready=true
}

settings="# Written by scripts/fetch-decoder-sources.sh: the decoders' sources.\n"
for library in "${libraries[@]}"; do
  read -r package dev probe <<<"$library"
  version="$(dpkg-query -W -f='${source:Version}' "$dev")"
  folder="$cache/${package}_${version//:/_}"
  if [ ! -f "$folder/.complete" ]; then
    prepare_apt
    echo "Fetching the sources of $package $version into $folder"
    rm -rf "$folder" "$folder.partial" && mkdir -p "$folder.partial"
    # apt-get source checks each file against the signed index and unpacks
    # it with Debian's patches applied.
    (cd "$folder.partial" && apt-get "${apt_options[@]}" -qq source "$package=$version" >/dev/null)
    touch "$folder.partial/.complete"
    mv "$folder.partial" "$folder"
  fi
  source_dir="$(dirname "$(find "$folder" -mindepth 2 -maxdepth 2 -name "$probe" | head -n1)")"
  [ -f "$source_dir/$probe" ] || { echo "no $probe in the sources of $package ($folder)" >&2; exit 1; }
  name="$(echo "$package" | tr '[:lower:]' '[:upper:]')"
  settings+="set(QV_${name}_SOURCE_DIR \"$source_dir\")\n"
done
# Written whole, so that a build never reads half of it, and only when it
# changes: the build configures itself again whenever it does.
printf '%b' "$settings" >"$cache/sources.cmake.new"
if cmp -s "$cache/sources.cmake.new" "$cache/sources.cmake"; then
  rm "$cache/sources.cmake.new"
else
  mv "$cache/sources.cmake.new" "$cache/sources.cmake"
fi
