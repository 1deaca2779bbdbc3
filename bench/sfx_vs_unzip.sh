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

# A distribution tree whose QUENVIS1 folder is filled by the caller.
make_tree() {
  mkdir -p "$1/QUENVIS1" "$1/QUENVIS2" "$1/QUENVIS3" "$1/MANUALS"
  for doc in QV_FILES.DOC QV_FEATU.DOC QV_READ.ME QV_INVOI QV_LICEN.DOC; do echo "$doc" >"$1/$doc"; done
  for folder in QUENVIS2 QUENVIS3 MANUALS; do echo "$folder" >"$1/$folder/README.TXT"; done
}

# One entry: 50 MiB of random data (which deflate cannot shrink) and 50 MiB
# of text (which it does).
make_tree "$bench_work/large"
{ head -c $((50 * 1024 * 1024)) /dev/urandom; seq 1 20000000 | head -c $((50 * 1024 * 1024)); } \
  >"$bench_work/large/QUENVIS1/LARGE.DAT"
# 10 000 entries of a few hundred bytes in 10 folders.
make_tree "$bench_work/small"
d=0
while [ $d -lt 10 ]; do
  mkdir "$bench_work/small/QUENVIS1/DIR$d"
  (cd "$bench_work/small/QUENVIS1/DIR$d" && seq 1 1000 | awk '{ f = "F" $1 ".TXT"; for (i = 0; i < 20; i++) print "line " i " of file " $1 > f; close(f) }')
  d=$((d + 1))
done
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
