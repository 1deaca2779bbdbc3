#!/bin/sh
# COPY of a 256 MiB file through the interpreter against cp of the same file
# on the same file system, side by side. Prints the times and their ratio;
# asserts nothing.
#
#   bench/copy_vs_cp.sh [build-dir]      (default: build)
#   QV_BENCH_DIR=/some/fs bench/copy_vs_cp.sh    (where the file is made; default the temp dir)
set -eu

build=${1:-build}
copier="$build/bench/copy_one_file"
if [ ! -x "$copier" ]; then
  echo "no $copier: build the copy_one_file target first" >&2
  exit 2
fi

work=$(mktemp -d "${QV_BENCH_DIR:-${TMPDIR:-/tmp}}/qv-copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

head -c $((256 * 1024 * 1024)) /dev/urandom > "$work/BIG.DAT"

now() { date +%s.%N; }

# Each copy starts with no dirty data pending (sync, not timed), and the two
# take turns going first, so neither pays for the other's write-back.
time_cp() {
  rm -f "$work/CP.DAT"; sync
  start=$(now)
  cp "$work/BIG.DAT" "$work/CP.DAT"
  end=$(now)
  echo "$start $end" | awk '{ printf "%.4f", $2 - $1 }'
}
time_copy() {
  rm -f "$work/OUT.DAT"; sync
  "$copier" "$work"
}
lower() { echo "$1 ${2:-$1}" | awk '{ print ($1 < $2) ? $1 : $2 }'; }

best_cp=""
best_copy=""
for round in 1 2 3 4 5; do
  if [ $((round % 2)) -eq 1 ]; then
    c=$(time_cp); q=$(time_copy)
  else
    q=$(time_copy); c=$(time_cp)
  fi
  if [ -z "$q" ]; then
    echo "the COPY run failed" >&2
    exit 1
  fi
  echo "round $round: cp ${c} s, COPY ${q} s"
  best_cp=$(lower "$c" "$best_cp")
  best_copy=$(lower "$q" "$best_copy")
done

cmp -s "$work/BIG.DAT" "$work/OUT.DAT" || { echo "COPY result differs from the source" >&2; exit 1; }

echo "file system: $(df -T "$work" | awk 'NR == 2 { print $2 }'), 256 MiB, best of 5"
echo "cp:   ${best_cp} s"
echo "COPY: ${best_copy} s"
echo "$best_copy $best_cp" | awk '{ printf "ratio COPY/cp: %.2f (target <= 1.10)\n", $1 / $2 }'
