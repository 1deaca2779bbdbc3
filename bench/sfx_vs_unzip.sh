#!/bin/sh
# A self-extracting archive expanded by qv-sfx against unzip on the same file
# into the same file system, side by side, best of 5: one entry of 100 MiB,
# then 10 000 small entries. Aim: qv-sfx/unzip at most 1.00 for both.
#
# With a second stub (an earlier build's qv-sfx), the same archives with that
# stub in front are timed beside them too: this stub against that one.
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
bench_begin sfx_vs_unzip "qv-sfx against unzip, one 100 MiB entry and 10 000 small ones, on $(bench_fs_type "$bench_work"), best of 5"

# One entry of 100 MiB.
bench_make_tree "$bench_work/large"
bench_large_file "$bench_work/large/QUENVIS1/LARGE.DAT"
# 10 000 entries of a few hundred bytes in 10 folders.
bench_make_tree "$bench_work/small"
bench_small_files "$bench_work/small/QUENVIS1" 10
for kind in large small; do
  "$build/qv-mkdist" --layout single "$bench_work/$kind" "$bench_work/dist-$kind" >&2
done

# Each run expands into a fresh folder with no dirty data pending (sync, not
# timed).
run_sfx() { (cd "$bench_work/out" && "$archive" </dev/null >/dev/null); }
time_sfx() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time run_sfx
}
run_baseline() { (cd "$bench_work/out" && "$baseline_archive" </dev/null >/dev/null); }
time_baseline() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time run_baseline
}
time_unzip() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time unzip -qq -o "$archive" -d "$bench_work/out"
}

for kind in large small; do
  archive="$bench_work/dist-$kind/QUENVIS1.EXE"
  # Both must expand the same files before their times mean anything.
  mkdir "$bench_work/check-sfx" "$bench_work/check-unzip"
  (cd "$bench_work/check-sfx" && "$archive" </dev/null >/dev/null) || bench_fail "qv-sfx failed"
  unzip -qq "$archive" -d "$bench_work/check-unzip" || bench_fail "unzip failed"
  diff -r "$bench_work/check-sfx" "$bench_work/check-unzip" >/dev/null || bench_fail "qv-sfx and unzip differ"
  rm -rf "$bench_work/check-sfx" "$bench_work/check-unzip"

  bench_side_by_side 5 time_sfx time_unzip
  bench_figure "$kind.archive" bytes "$(stat -c %s "$archive")"
  bench_figure "$kind.sfx" s "$bench_best_a"
  bench_figure "$kind.unzip" s "$bench_best_b"
  bench_ratio "$kind.ratio" qv-sfx unzip "$bench_best_a" "$bench_best_b"
  if [ -n "$baseline" ]; then
    # The same ZIP behind the other stub (its offsets shift with the stub,
    # which the stub allows for).
    baseline_archive="$bench_work/BASELINE.EXE"
    { cat "$baseline"; tail -c +$(($(stat -c %s "$build/qv-sfx") + 1)) "$archive"; } >"$baseline_archive"
    chmod +x "$baseline_archive"
    mkdir "$bench_work/check-baseline" "$bench_work/check-unzip"
    (cd "$bench_work/check-baseline" && "$baseline_archive" </dev/null >/dev/null) || bench_fail "the baseline failed"
    unzip -qq "$archive" -d "$bench_work/check-unzip" || bench_fail "unzip failed"
    diff -r "$bench_work/check-baseline" "$bench_work/check-unzip" >/dev/null || bench_fail "the baseline and unzip differ"
    rm -rf "$bench_work/check-baseline" "$bench_work/check-unzip"
    bench_side_by_side 5 time_sfx time_baseline
    bench_figure "$kind.baseline" s "$bench_best_b"
    bench_ratio "$kind.against_baseline" qv-sfx baseline "$bench_best_a" "$bench_best_b"
  fi
done
