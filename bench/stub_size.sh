#!/bin/sh
# The self-extracting stub as it travels in every archive, on Linux and (when
# a Windows build is given) on Windows: its size against the budget of
# 100 KiB (four archives of the sample leave most of their diskettes free),
# what each part of it costs (its own code, each decoder, the C and C++
# run-time libraries, the tables the loader reads, headers and padding;
# from the link map its build leaves), and what it needs from the system:
# on Linux the shared libraries and the newest glibc version any of its
# symbols asks for, on Windows its DLLs.
#
#   bench/stub_size.sh [build-dir [windows-build-dir]]    (default: build)
set -eu
. "$(dirname "$0")/lib.sh"

build=${1:-build}
windows=${2:-}
bench_need "$build/qv-sfx"
bench_begin stub_size "the qv-sfx stub: size and what each part costs, shared libraries, glibc version"

# <platform>.size, .budget and one figure per part.
stub_figures() {
  platform=$1 stub=$2 map=$3
  size=$(stat -c %s "$stub")
  bench_figure "$platform.size" bytes "$size"
  bench_ratio "$platform.budget" stub 100KiB "$size" 102400
  if [ -f "$map" ]; then
    python3 "$(dirname "$0")/stub_parts.py" "$map" "$size" | while read -r part bytes; do
      bench_figure "$platform.$part" bytes "$bytes"
    done
  else
    bench_note "no link map $map: the parts are not shown"
  fi
}

stub_figures linux "$build/qv-sfx" "$build/qv-sfx.map"
libraries=$(ldd "$build/qv-sfx" | grep -c '=>' || true)
bench_figure linux.libraries shared "$libraries"
ldd "$build/qv-sfx" | awk '/=>/ { print $1 }' >&2
glibc=$(objdump -T "$build/qv-sfx" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
bench_figure linux.glibc version "${glibc#GLIBC_}"

if [ -n "$windows" ] && [ ! -f "$windows/qv-sfx.exe" ]; then
  bench_note "no $windows/qv-sfx.exe: build the windows preset for its figures"
elif [ -n "$windows" ]; then
  stub_figures windows "$windows/qv-sfx.exe" "$windows/qv-sfx.map"
  dlls=$(x86_64-w64-mingw32-objdump -p "$windows/qv-sfx.exe" | awk '/DLL Name:/ { print $3 }')
  bench_figure windows.dlls count "$(printf '%s\n' "$dlls" | grep -c .)"
  printf '%s\n' "$dlls" >&2
fi
