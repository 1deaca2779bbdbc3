#!/bin/sh
# The fuzz targets, each on one core for the same time, side by side from
# their seed corpora: executions per second, and the coverage reached at the
# end (libFuzzer's cov: edges and ft: features) with the corpus it grew. A
# target that finds a fault stops there and says so; QV_FUZZ_KEEP=DIR keeps
# the input that found it. QV_FUZZ_TARGETS="a b" runs only those targets.
#
# With a BASELINE, a fuzz build of other code (its targets in
# BASELINE/fuzz/, its seeds in BASELINE/corpus/ where it has them, else
# this tree's), each target also runs there at the same time, each on a
# core of its own, and every figure is given as a ratio to the baseline's:
# what a change of the targets or the code costs in speed and gives in
# coverage.
#
#   bench/fuzz.sh MINUTES [fuzz-build-dir [BASELINE]]   (default: build-fuzz,
#                                                      from cmake --build --preset fuzz)
set -eu
. "$(dirname "$0")/lib.sh"
# Named before anything can fail, so that a missing target is named too.
bench_name=fuzz

minutes=${1:?minutes of fuzzing per target}
build=${2:-build-fuzz}
baseline=${3:-}
case $minutes in '' | *[!0-9]* | 0) bench_note "MINUTES is a whole number of minutes, 1 or more"; exit 2 ;; esac
source_dir=$(cd "$(dirname "$0")/.." && pwd)
corpora=$source_dir/tests/fuzz/corpus
targets=${QV_FUZZ_TARGETS:-$(cd "$corpora" && ls)}
for target in $targets; do
  bench_need "$build/fuzz/${target}_fuzz"
  [ -z "$baseline" ] || bench_need "$baseline/fuzz/${target}_fuzz"
done
bench_workdir
bench_begin fuzz "the fuzz targets, $minutes minute(s) each on one core, from their seed corpora${baseline:+, against $baseline}"

seconds=$((minutes * 60))
# run NAME PROGRAM SEEDS: one target's run, in the background.
run() {
  mkdir -p "$bench_work/$1/corpus" "$bench_work/$1/artifacts" "$bench_work/$1/tmp"
  dictionary=$source_dir/tests/fuzz/$target.dict
  [ -f "$dictionary" ] || dictionary=
  TMPDIR="$bench_work/$1/tmp" "$2" ${dictionary:+"-dict=$dictionary"} -timeout=20 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -artifact_prefix="$bench_work/$1/artifacts/" "$bench_work/$1/corpus" "$3" \
    >"$bench_work/$1/log" 2>&1 &
}
for target in $targets; do
  run "$target" "$build/fuzz/${target}_fuzz" "$corpora/$target"
  if [ -n "$baseline" ]; then
    seeds=$baseline/corpus/$target
    [ -d "$seeds" ] || seeds=$corpora/$target
    run "$target.baseline" "$baseline/fuzz/${target}_fuzz" "$seeds"
  fi
done
# A target that finds a fault stops there; its figures are those it reached.
wait || true

# figures NAME: the last status line of a run, "#N  DONE cov: C ft: F corp:
# K/S lim: L exec/s: E ...", as "E C F K", and how many faults it found.
figures() {
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+ corp: [0-9]+.* exec/s: [0-9]+' "$bench_work/$1/log" | tail -1)
  [ -n "$last" ] || bench_fail "$1: no status line in its log: $(tail -5 "$bench_work/$1/log")"
  echo "$last" | sed -E 's/.* cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).* exec\/s: ([0-9]+).*/\4 \1 \2 \3/'
}
for target in $targets; do
  set -- $(figures "$target")
  bench_figure "$target.exec_per_s" exec/s "$1"
  bench_figure "$target.cov" edges "$2"
  bench_figure "$target.ft" features "$3"
  bench_figure "$target.corpus" inputs "$4"
  if [ -n "$baseline" ]; then
    exec_s=$1 cov=$2 ft=$3
    set -- $(figures "$target.baseline")
    bench_ratio "$target.exec_per_s_ratio" now baseline "$exec_s" "$1"
    bench_ratio "$target.cov_ratio" now baseline "$cov" "$2"
    bench_ratio "$target.ft_ratio" now baseline "$ft" "$3"
  fi
  for run in "$target" ${baseline:+"$target.baseline"}; do
    findings=$(find "$bench_work/$run/artifacts" -type f | wc -l)
    bench_figure "$run.findings" inputs "$findings"
    [ "$findings" -gt 0 ] || continue
    bench_note "$run: stopped at a finding: $(grep -m1 -E 'ERROR|fuzz check failed' "$bench_work/$run/log")"
    if [ -n "${QV_FUZZ_KEEP:-}" ]; then
      mkdir -p "$QV_FUZZ_KEEP/$run"
      cp "$bench_work/$run/artifacts/"* "$QV_FUZZ_KEEP/$run/"
    fi
  done
done
