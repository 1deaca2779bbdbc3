#!/bin/sh
# A self-extracting archive expanded by qv-sfx against unzip on the same file
# into the same file system, side by side, best of 5, in three shapes: one
# deflated entry of 100 MiB (text), one incompressible entry of 100 MiB
# (random bytes) and 10 000 small entries. Aims: qv-sfx/unzip at most 0.60,
# 0.20 and 0.80.
#
# With a second stub (an earlier build's qv-sfx), the same archives with that
# stub in front take their turns in the same rounds: each shape gives that
# stub's ratio to unzip too, and this stub against that one.
#
#   bench/sfx_vs_unzip.sh [build-dir [baseline-stub]]   (default: build)
#   QV_BENCH_DIR=/some/fs bench/sfx_vs_unzip.sh (where the files are made; default the temp dir)
set -eu
. "$(dirname "$0")/lib.sh"

build=${1:-build}
baseline=${2:-}
bench_need "$build/qv-sfx" "$build/qv-mkdist" ${baseline:+"$baseline"}
command -v unzip >/dev/null || { bench_note "unzip is not installed"; exit 2; }
bench_workdir
bench_begin sfx_vs_unzip "qv-sfx against unzip: one 100 MiB deflated entry, one 100 MiB incompressible entry, 10 000 small ones, on $(bench_fs_type "$bench_work"), best of 5${baseline:+, beside the stub $baseline}"

bench_make_tree "$bench_work/deflated"
seq 1 20000000 | head -c $((100 * 1024 * 1024)) >"$bench_work/deflated/QUENVIS1/LARGE.DAT"
bench_make_tree "$bench_work/incompressible"
head -c $((100 * 1024 * 1024)) /dev/urandom >"$bench_work/incompressible/QUENVIS1/LARGE.DAT"
# 10 000 entries of a few hundred bytes in 10 folders.
bench_make_tree "$bench_work/small"
bench_small_files "$bench_work/small/QUENVIS1" 10
shapes="deflated incompressible small"
for shape in $shapes; do
  "$build/qv-mkdist" --layout single "$bench_work/$shape" "$bench_work/dist-$shape" >&2
done

# Each run expands into a fresh folder with no dirty data pending (sync, not
# timed).
run_archive() { (cd "$bench_work/out" && "$1" </dev/null >/dev/null); }
time_sfx() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time run_archive "$archive"
}
time_baseline() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time run_archive "$baseline_archive"
}
time_unzip() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time unzip -qq -o "$archive" -d "$bench_work/out"
}

# `check ARCHIVE WHAT`: it expands the files unzip does, before its times
# mean anything.
check() {
  mkdir "$bench_work/check-sfx" "$bench_work/check-unzip"
  (cd "$bench_work/check-sfx" && "$1" </dev/null >/dev/null) || bench_fail "$2 failed"
  unzip -qq "$archive" -d "$bench_work/check-unzip" || bench_fail "unzip failed"
  diff -r "$bench_work/check-sfx" "$bench_work/check-unzip" >/dev/null || bench_fail "$2 and unzip differ"
  rm -rf "$bench_work/check-sfx" "$bench_work/check-unzip"
}

# The three take turns in each round, each going first in one round of
# three; the best of each is kept (other work on the machine only adds
# time).
side_by_side3() {
  best_sfx="" best_baseline="" best_unzip=""
  round=1
  while [ "$round" -le "$1" ]; do
    case $((round % 3)) in
      1) order="sfx baseline unzip" ;;
      2) order="baseline unzip sfx" ;;
      *) order="unzip sfx baseline" ;;
    esac
    line="round $round:"
    for which in $order; do
      t=$("time_$which") || bench_fail "$which failed"
      line="$line $which $t s,"
      eval "best_$which=\$(bench_min \"\$best_$which\" \"\$t\")"
    done
    bench_note "${line%,}"
    round=$((round + 1))
  done
}

for shape in $shapes; do
  archive="$bench_work/dist-$shape/QUENVIS1.EXE"
  check "$archive" qv-sfx
  bench_figure "$shape.archive" bytes "$(stat -c %s "$archive")"
  if [ -z "$baseline" ]; then
    bench_side_by_side 5 time_sfx time_unzip
    bench_figure "$shape.sfx" s "$bench_best_a"
    bench_figure "$shape.unzip" s "$bench_best_b"
    bench_ratio "$shape.ratio" qv-sfx unzip "$bench_best_a" "$bench_best_b"
    continue
  fi
  # The same ZIP behind the other stub. A longer stub shifts the offsets,
  # which the stub allows for; a shorter one is padded, as an offset cannot
  # point before the start of the file.
  baseline_archive="$bench_work/dist-$shape/BASELINE.EXE"
  stub_size=$(stat -c %s "$build/qv-sfx")
  pad=$((stub_size - $(stat -c %s "$baseline")))
  [ "$pad" -ge 0 ] || pad=0
  { cat "$baseline"; head -c "$pad" /dev/zero; tail -c +$((stub_size + 1)) "$archive"; } >"$baseline_archive"
  chmod +x "$baseline_archive"
  check "$baseline_archive" "the baseline"
  side_by_side3 5
  bench_figure "$shape.sfx" s "$best_sfx"
  bench_figure "$shape.baseline" s "$best_baseline"
  bench_figure "$shape.unzip" s "$best_unzip"
  bench_ratio "$shape.ratio" qv-sfx unzip "$best_sfx" "$best_unzip"
  bench_ratio "$shape.baseline_ratio" baseline unzip "$best_baseline" "$best_unzip"
  bench_ratio "$shape.against_baseline" qv-sfx baseline "$best_sfx" "$best_baseline"
done
