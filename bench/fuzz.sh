#!/bin/sh
# The fuzz targets, each on one core for the same time, side by side from
# their seed corpora: executions per second, and the coverage reached at the
# end (libFuzzer's cov: edges and ft: features) with the corpus it grew. A
# target that finds a fault stops there and says so; QV_FUZZ_KEEP=DIR keeps
# the input that found it.
#
#   bench/fuzz.sh MINUTES [fuzz-build-dir]     (default: build-fuzz, from
#                                             cmake --build --preset fuzz)
set -eu
. "$(dirname "$0")/lib.sh"
# Named before anything can fail, so that a missing target is named too.
bench_name=fuzz

minutes=${1:?minutes of fuzzing per target}
build=${2:-build-fuzz}
case $minutes in '' | *[!0-9]* | 0) bench_note "MINUTES is a whole number of minutes, 1 or more"; exit 2 ;; esac
source_dir=$(cd "$(dirname "$0")/.." && pwd)
corpora=$source_dir/tests/fuzz/corpus
targets=$(cd "$corpora" && ls)
for target in $targets; do bench_need "$build/fuzz/${target}_fuzz"; done
bench_workdir
bench_begin fuzz "the fuzz targets, $minutes minute(s) each on one core, from their seed corpora"

seconds=$((minutes * 60))
for target in $targets; do
  mkdir -p "$bench_work/$target/corpus" "$bench_work/$target/artifacts" "$bench_work/$target/tmp"
  dictionary=$source_dir/tests/fuzz/$target.dict
  if [ -f "$dictionary" ]; then set -- -dict="$dictionary"; else set --; fi
  TMPDIR="$bench_work/$target/tmp" "$build/fuzz/${target}_fuzz" "$@" -timeout=20 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -artifact_prefix="$bench_work/$target/artifacts/" \
    "$bench_work/$target/corpus" "$corpora/$target" >"$bench_work/$target/log" 2>&1 &
done
# A target that finds a fault stops there; its figures are those it reached.
wait || true

for target in $targets; do
  log=$bench_work/$target/log
  # The last status line: "#N  DONE cov: C ft: F corp: K/S lim: L exec/s: E ...".
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+ corp: [0-9]+.* exec/s: [0-9]+' "$log" | tail -1)
  [ -n "$last" ] || bench_fail "$target: no status line in its log: $(tail -5 "$log")"
  bench_figure "$target.exec_per_s" exec/s "$(echo "$last" | sed -E 's/.* exec\/s: ([0-9]+).*/\1/')"
  bench_figure "$target.cov" edges "$(echo "$last" | sed -E 's/.* cov: ([0-9]+).*/\1/')"
  bench_figure "$target.ft" features "$(echo "$last" | sed -E 's/.* ft: ([0-9]+).*/\1/')"
  bench_figure "$target.corpus" inputs "$(echo "$last" | sed -E 's/.* corp: ([0-9]+).*/\1/')"
  findings=$(find "$bench_work/$target/artifacts" -type f | wc -l)
  bench_figure "$target.findings" inputs "$findings"
  if [ "$findings" -gt 0 ]; then
    bench_note "$target: stopped at a finding: $(grep -m1 -E 'ERROR|fuzz check failed' "$log")"
    if [ -n "${QV_FUZZ_KEEP:-}" ]; then
      mkdir -p "$QV_FUZZ_KEEP/$target"
      cp "$bench_work/$target/artifacts/"* "$QV_FUZZ_KEEP/$target/"
    fi
  fi
done
