#!/bin/sh
# qv-mkdist building a distribution of a 400 MiB tree against zip -r packing
# the same files, side by side, best of 3: wall time and peak memory (the
# resident set /usr/bin/time reports). Aims: time at most 1.10 of zip's,
# peak memory at most 64 MiB whatever the tree.
#
#   bench/mkdist_vs_zip.sh [build-dir]          (default: build)
#   QV_BENCH_DIR=/some/fs bench/mkdist_vs_zip.sh (where the files are made; default the temp dir)
set -eu
. "$(dirname "$0")/lib.sh"

build=${1:-build}
bench_need "$build/qv-mkdist" "$build/qv-sfx" /usr/bin/time
command -v zip >/dev/null || { bench_note "zip is not installed"; exit 2; }
bench_workdir
bench_begin mkdist_vs_zip "qv-mkdist against zip -r on a 400 MiB tree, on $(bench_fs_type "$bench_work"), best of 3"

# 200 files of 1 MiB random data and 200 of 1 MiB text, spread over the four
# archive folders, most in QUENVIS1.
tree="$bench_work/tree"
mkdir -p "$tree/QUENVIS1" "$tree/QUENVIS2" "$tree/QUENVIS3" "$tree/MANUALS"
for doc in QV_FILES.DOC QV_FEATU.DOC QV_READ.ME QV_INVOI QV_LICEN.DOC; do echo "$doc" >"$tree/$doc"; done
seq 1 300000 | head -c $((1024 * 1024)) >"$bench_work/text"
i=0
while [ $i -lt 200 ]; do
  case $((i % 8)) in 5) f=QUENVIS2 ;; 6) f=QUENVIS3 ;; 7) f=MANUALS ;; *) f=QUENVIS1 ;; esac
  head -c $((1024 * 1024)) /dev/urandom >"$tree/$f/RAND$i.DAT"
  { echo "$i"; cat "$bench_work/text"; } | head -c $((1024 * 1024)) >"$tree/$f/TEXT$i.TXT"
  i=$((i + 1))
done

# Prints the seconds; leaves the peak resident set (KiB) of the last run in
# $bench_work/peak-<label>.
measure() {
  rm -rf "$bench_work/out" "$bench_work/out.zip"
  sync
  /usr/bin/time -f '%e %M' -o "$bench_work/time" "$@" >/dev/null 2>&2 || return 1
  read -r seconds kib <"$bench_work/time"
  echo "$kib" >"$bench_work/peak-$label"
  echo "$seconds"
}
time_mkdist() { label=mkdist measure "$build/qv-mkdist" --layout single "$tree" "$bench_work/out"; }
time_zip() { label=zip measure sh -c "cd '$tree' && zip -qr '$bench_work/out.zip' ."; }

bench_side_by_side 3 time_mkdist time_zip
peak_mkdist=$(cat "$bench_work/peak-mkdist")
peak_zip=$(cat "$bench_work/peak-zip")

bench_figure tree bytes "$(du -sb "$tree" | cut -f1)"
bench_figure mkdist s "$bench_best_a"
bench_figure zip s "$bench_best_b"
bench_ratio time qv-mkdist zip "$bench_best_a" "$bench_best_b"
bench_figure mkdist_peak KiB "$peak_mkdist"
bench_figure zip_peak KiB "$peak_zip"
bench_ratio peak qv-mkdist zip "$peak_mkdist" "$peak_zip"
