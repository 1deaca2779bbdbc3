#!/bin/sh
# qv-mkdist's image layout against its folder layout on the sample
# application: what writing the three 1.44 MB images costs on top of packing
# the disks. Best of 5, taken in turns.
#
#   bench/mkdist_images.sh [build-dir]          (default: build)
set -eu
. "$(dirname "$0")/lib.sh"

build=${1:-build}
bench_need "$build/qv-mkdist" "$build/qv-sfx"
bench_workdir
bench_begin mkdist_images "qv-mkdist --layout images against --layout disks on sample/app, on $(bench_fs_type "$bench_work"), best of 5"
source_tree="$(dirname "$0")/../sample/app"
time_images() {
  rm -rf "$bench_work/images"
  bench_time "$build/qv-mkdist" --layout images "$source_tree" "$bench_work/images"
}
time_disks() {
  rm -rf "$bench_work/disks"
  bench_time "$build/qv-mkdist" --layout disks "$source_tree" "$bench_work/disks"
}
bench_side_by_side 5 time_images time_disks
bench_figure images s "$bench_best_a"
bench_figure disks s "$bench_best_b"
bench_ratio ratio images disks "$bench_best_a" "$bench_best_b"
