#!/bin/sh
# The self-extracting stub as it travels in every archive: its size against
# the budget of 200 KiB (two archives and room to spare on a 1.44 MB
# diskette), the shared libraries it needs and the newest glibc version any
# of its symbols asks for.
#
#   bench/stub_size.sh [build-dir]          (default: build)
set -eu
. "$(dirname "$0")/lib.sh"

stub=${1:-build}/qv-sfx
bench_need "$stub"
bench_begin stub_size "the qv-sfx stub: size, shared libraries, glibc version"

size=$(stat -c %s "$stub")
bench_figure size bytes "$size"
bench_ratio budget stub 200KiB "$size" 204800
libraries=$(ldd "$stub" | grep -c '=>' || true)
bench_figure libraries shared "$libraries"
ldd "$stub" | awk '/=>/ { print $1 }' >&2
glibc=$(objdump -T "$stub" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
bench_figure glibc version "${glibc#GLIBC_}"
