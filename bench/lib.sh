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

# A distribution tree in $1 as qv-mkdist takes it: the five read-me
# documents and the four archive folders, QUENVIS1 empty for the caller to
# fill, the other three with a file each.
bench_make_tree() {
  mkdir -p "$1/QUENVIS1" "$1/QUENVIS2" "$1/QUENVIS3" "$1/MANUALS"
  for doc in QV_FILES.DOC QV_FEATU.DOC QV_READ.ME QV_INVOI QV_LICEN.DOC; do echo "$doc" >"$1/$doc"; done
  for folder in QUENVIS2 QUENVIS3 MANUALS; do echo "$folder" >"$1/$folder/README.TXT"; done
}

# One entry of 100 MiB at $1: 50 MiB of random data (which deflate cannot
# shrink) and 50 MiB of text (which it does).
bench_large_file() {
  { head -c $((50 * 1024 * 1024)) /dev/urandom; seq 1 20000000 | head -c $((50 * 1024 * 1024)); } >"$1"
}

# $2 folders DIR0, DIR1 ... in $1, each with 1 000 files of a few hundred
# bytes.
bench_small_files() {
  bench_folder=0
  while [ "$bench_folder" -lt "$2" ]; do
    mkdir "$1/DIR$bench_folder"
    (cd "$1/DIR$bench_folder" && seq 1 1000 | awk '{ f = "F" $1 ".TXT"; for (i = 0; i < 20; i++) print "line " i " of file " $1 > f; close(f) }')
    bench_folder=$((bench_folder + 1))
  done
}

# Runs the command $2 with the folder $1 emptied first and no dirty data
# pending (sync, not timed), and prints how long it took.
bench_time_into() {
  rm -rf "$1" && mkdir "$1" && sync && bench_time "$2"
}

# Whether the commands $2 and $3, each run in the empty folder $1, make the
# same files there: before two times of theirs mean anything.
bench_same_files() {
  rm -rf "$1" "$1.first" && mkdir "$1" && "$2" && mv "$1" "$1.first" && mkdir "$1" && "$3" &&
    diff -r "$1" "$1.first" >/dev/null
  bench_same=$?
  rm -rf "$1.first"
  return "$bench_same"
}

# Sets wine up for the programs of the Windows build in $1, quiet and with
# no Mono or Gecko; bench_wine is the command that runs one: QV_WINE, else
# the build's wine-run, else wine.
bench_use_wine() {
  export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  bench_wine=${QV_WINE:-}
  [ -n "$bench_wine" ] || { [ -x "$1/wine-run" ] && bench_wine="$1/wine-run" || bench_wine=wine; }
}

# The Windows path wine gives the host path $1 (its drive Z: is /).
bench_winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
