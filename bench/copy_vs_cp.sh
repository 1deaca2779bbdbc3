#!/bin/sh
# COPY of a 256 MiB file through the interpreter against cp of the same file
# on the same file system, side by side, best of 5. Aim: COPY/cp at most 1.10.
#
#   bench/copy_vs_cp.sh [build-dir]              (default: build)
#   QV_BENCH_DIR=/some/fs bench/copy_vs_cp.sh    (where the file is made; default the temp dir)
set -eu
. "$(dirname "$0")/lib.sh"

bench_workdir
bench_begin copy_vs_cp "COPY of a 256 MiB file against cp, on $(bench_fs_type "$bench_work"), best of 5"
copier="${1:-build}/bench/copy_one_file"
bench_need "$copier"

head -c $((256 * 1024 * 1024)) /dev/urandom >"$bench_work/BIG.DAT"

# Each copy starts with no dirty data pending (sync, not timed). The COPY
# program times itself, without the start of the DOS machine.
time_cp() {
  rm -f "$bench_work/CP.DAT"
  sync
  bench_time cp "$bench_work/BIG.DAT" "$bench_work/CP.DAT"
}
time_copy() {
  rm -f "$bench_work/OUT.DAT"
  sync
  "$copier" "$bench_work"
}
bench_side_by_side 5 time_copy time_cp

cmp -s "$bench_work/BIG.DAT" "$bench_work/OUT.DAT" || bench_fail "the COPY result differs from the source"

bench_figure copy s "$bench_best_a"
bench_figure cp s "$bench_best_b"
bench_ratio ratio COPY cp "$bench_best_a" "$bench_best_b"
