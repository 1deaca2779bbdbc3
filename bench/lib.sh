# What the benchmark scripts share: the one form of their output, timing, the
# best of several rounds taken side by side, and a work folder. POSIX sh, so
# that sh and bash scripts can source it.
#
#   . "$(dirname "$0")/lib.sh"
#   bench_begin copy_vs_cp "COPY of a 256 MiB file against cp"
#   bench_side_by_side 5 time_copy time_cp      # best times in bench_best_a, bench_best_b
#   bench_figure copy s "$bench_best_a"          # copy_vs_cp.copy: 0.1234 s
#   bench_ratio ratio COPY cp "$bench_best_a" "$bench_best_b"   # copy_vs_cp.ratio: COPY/cp = 1.01
#
# Standard output holds only the heading line "# ..." and the figures, so
# that runs can be compared line by line; everything else goes to stderr.

# Names the benchmark and prints the heading: what it measures.
bench_begin() {
  bench_name=$1
  printf '# %s\n' "$2"
}

# <benchmark>.<figure>: <value> <unit>
bench_figure() {
  printf '%s.%s: %s %s\n' "$bench_name" "$1" "$3" "$2"
}

# <benchmark>.<figure>: <a>/<b> = <a divided by b, two decimals>
bench_ratio() {
  awk -v name="$bench_name" -v figure="$1" -v a="$2" -v b="$3" -v x="$4" -v y="$5" \
    'BEGIN { if (y == 0) { print "bench: ratio " figure " divides by zero" > "/dev/stderr"; exit 1 }
             printf "%s.%s: %s/%s = %.2f\n", name, figure, a, b, x / y }'
}

bench_note() { printf '%s: %s\n' "$bench_name" "$*" >&2; }
bench_fail() {
  bench_note "$*"
  exit 1
}

# Exits 2 unless every argument is an executable file.
bench_need() {
  for program in "$@"; do
    [ -x "$program" ] || { bench_note "no $program: build it first"; exit 2; }
  done
}

bench_now() { date +%s.%N; }

# Runs a command (its output to stderr) and prints how long it took, in
# seconds. Fails when the command fails.
bench_time() {
  bench_start=$(bench_now)
  "$@" >&2 || return 1
  bench_end=$(bench_now)
  awk -v s="$bench_start" -v e="$bench_end" 'BEGIN { printf "%.4f\n", e - s }'
}

# The smaller of two numbers; an empty first one gives the second.
bench_min() {
  if [ -z "$1" ]; then echo "$2"; else awk -v a="$1" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; fi
}

# Runs two measurements, each printing its seconds, for `rounds` rounds, the
# two taking turns going first so that neither always pays for the other's
# after-effects (write-back, caches). The best of each lands in bench_best_a
# and bench_best_b; other work on the machine only ever adds time.
bench_side_by_side() {
  bench_rounds=$1 bench_a=$2 bench_b=$3
  bench_best_a="" bench_best_b=""
  bench_round=1
  while [ "$bench_round" -le "$bench_rounds" ]; do
    if [ $((bench_round % 2)) -eq 1 ]; then
      bench_ra=$($bench_a) || bench_fail "$bench_a failed"
      bench_rb=$($bench_b) || bench_fail "$bench_b failed"
    else
      bench_rb=$($bench_b) || bench_fail "$bench_b failed"
      bench_ra=$($bench_a) || bench_fail "$bench_a failed"
    fi
    bench_note "round $bench_round: $bench_a $bench_ra s, $bench_b $bench_rb s"
    bench_best_a=$(bench_min "$bench_best_a" "$bench_ra")
    bench_best_b=$(bench_min "$bench_best_b" "$bench_rb")
    bench_round=$((bench_round + 1))
  done
}

# A fresh folder in $bench_work, removed on exit: under QV_BENCH_DIR when set
# (to measure on another file system), else the temporary folder.
bench_workdir() {
  bench_work=$(mktemp -d "${QV_BENCH_DIR:-${TMPDIR:-/tmp}}/qv-bench.XXXXXX") || exit 1
  trap 'rm -rf "$bench_work"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# The type of the file system that holds a path (ext4, tmpfs, ...).
bench_fs_type() { df -T "$1" | awk 'NR == 2 { print $2 }'; }
