#!/bin/sh
# Builds and runs the listFiles/deleteFiles benchmark against a build of the
# project. Usage: bench/dos_listing.sh [build-dir]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build_dir=${1:-"$source_dir/build"}
cmake --build "$build_dir" --target qv_dos qv_console >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
${CXX:-c++} -std=c++20 -O2 -Wall -Wextra -Wpedantic -I"$source_dir" "$here/dos_services_bench.cpp" \
  "$build_dir/services/libqv_dos.a" "$build_dir/console/libqv_console.a" -o "$out/dos_services_bench"
"$out/dos_services_bench"
