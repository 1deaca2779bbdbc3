#!/bin/sh
# A self-extracting archive expanded by qv-sfx against unzip on the same file
# into the same file system, side by side, best of 5, in three shapes: one
# deflated entry of 100 MiB (text), one incompressible entry of 100 MiB
# (random bytes) and 10 000 small entries. Aims: qv-sfx/unzip at most 0.60,
# 0.20 and 0.80.
#
# With QV_OLD_STUB naming another stub (say, the one built before a change),
# the same archives behind that stub take their turns in the same rounds,
# and each shape gives its ratio to unzip too, and new/old.
#
#   bench/sfx_vs_unzip.sh [build-dir]          (default: build)
#   QV_OLD_STUB=/kept/qv-sfx bench/sfx_vs_unzip.sh build
#   QV_BENCH_DIR=/some/fs bench/sfx_vs_unzip.sh (where the files are made; default the temp dir)
set -eu
. "$(dirname "$0")/lib.sh"

build=${1:-build}
old=${QV_OLD_STUB:-}
bench_need "$build/qv-sfx" "$build/qv-mkdist"
[ -z "$old" ] || bench_need "$old"
command -v unzip >/dev/null || { bench_note "unzip is not installed"; exit 2; }
bench_workdir
bench_begin sfx_vs_unzip "qv-sfx against unzip: one 100 MiB deflated entry, one 100 MiB incompressible entry, 10 000 small ones, on $(bench_fs_type "$bench_work"), best of 5${old:+, beside the stub $old}"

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
run_archive() { (cd "$bench_work/out" && "$archive" </dev/null >/dev/null); }
time_sfx() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time run_archive
}
time_old() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  archive="$old_archive" bench_time run_archive
}
time_unzip() {
  rm -rf "$bench_work/out" && mkdir "$bench_work/out" && sync
  bench_time unzip -qq -o "$archive" -d "$bench_work/out"
}

# Three measurements taking turns in each round, each first in one round of
# three, the best of each kept (other work on the machine only adds time).
side_by_side3() {
  rounds=$1
  best_sfx="" best_old="" best_unzip=""
  round=1
  while [ "$round" -le "$rounds" ]; do
    case $((round % 3)) in
      1) order="sfx old unzip" ;;
      2) order="old unzip sfx" ;;
      *) order="unzip sfx old" ;;
    esac
    line="round $round:"
    for which in $order; do
      t=$("time_$which") || bench_fail "$which failed"
      line="$line $which $t s"
      eval "best_$which=\$(bench_min \"\$best_$which\" \"\$t\")"
    done
    bench_note "$line"
    round=$((round + 1))
  done
}

for shape in $shapes; do
  archive="$bench_work/dist-$shape/QUENVIS1.EXE"
  # Both must expand the same files before their times mean anything.
  mkdir "$bench_work/check-sfx" "$bench_work/check-unzip"
  (cd "$bench_work/check-sfx" && "$archive" </dev/null >/dev/null) || bench_fail "qv-sfx failed"
  unzip -qq "$archive" -d "$bench_work/check-unzip" || bench_fail "unzip failed"
  diff -r "$bench_work/check-sfx" "$bench_work/check-unzip" >/dev/null || bench_fail "qv-sfx and unzip differ"
  rm -rf "$bench_work/check-sfx" "$bench_work/check-unzip"

  bench_figure "$shape.archive" bytes "$(stat -c %s "$archive")"
  if [ -n "$old" ]; then
    # The same ZIP behind the other stub.
    old_archive="$bench_work/dist-$shape/OLD.EXE"
    { cat "$old"; tail -c +$(($(stat -c %s "$build/qv-sfx") + 1)) "$archive"; } >"$old_archive"
    chmod +x "$old_archive"
    side_by_side3 5
    bench_figure "$shape.sfx" s "$best_sfx"
    bench_figure "$shape.old" s "$best_old"
    bench_figure "$shape.unzip" s "$best_unzip"
    bench_ratio "$shape.ratio" qv-sfx unzip "$best_sfx" "$best_unzip"
    bench_ratio "$shape.old_ratio" old unzip "$best_old" "$best_unzip"
    bench_ratio "$shape.new_vs_old" qv-sfx old "$best_sfx" "$best_old"
  else
    bench_side_by_side 5 time_sfx time_unzip
    bench_figure "$shape.sfx" s "$bench_best_a"
    bench_figure "$shape.unzip" s "$bench_best_b"
    bench_ratio "$shape.ratio" qv-sfx unzip "$bench_best_a" "$bench_best_b"
  fi
done
