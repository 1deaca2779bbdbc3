#!/bin/sh
# A self-extracting archive of about 100 MiB expanded by qv-sfx against unzip
# on the same file into the same file system, side by side. Prints the times
# and their ratio (qv-sfx / unzip; aim: 1.2 or less); asserts nothing.
#
#   bench/sfx_vs_unzip.sh [build-dir]          (default: build)
#   QV_BENCH_DIR=/some/fs bench/sfx_vs_unzip.sh (default: the temp dir)
set -eu

build=${1:-build}
for p in qv-sfx qv-mkdist; do
  if [ ! -x "$build/$p" ]; then
    echo "no $build/$p: build the qv-sfx and qv-mkdist targets first" >&2
    exit 2
  fi
done
command -v unzip >/dev/null || { echo "unzip is not installed" >&2; exit 2; }

work=$(mktemp -d "${QV_BENCH_DIR:-${TMPDIR:-/tmp}}/qv-sfx-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# The tree: 25 files of random data (4 MiB each, which deflate cannot
# shrink) and 25 of text (1 MiB each, which deflates well): an archive of
# about 100 MiB that expands to 125 MiB.
tree="$work/tree"
mkdir -p "$tree/QUENVIS1" "$tree/QUENVIS2" "$tree/QUENVIS3" "$tree/MANUALS"
for doc in QV_FILES.DOC QV_FEATU.DOC QV_READ.ME QV_INVOI QV_LICEN.DOC; do
  echo "$doc" > "$tree/$doc"
done
i=0
while [ $i -lt 25 ]; do
  head -c $((4 * 1024 * 1024)) /dev/urandom > "$tree/QUENVIS1/RAND$i.DAT"
  seq 1 400000 | head -c $((1024 * 1024)) > "$tree/QUENVIS1/TEXT$i.TXT"
  i=$((i + 1))
done
"$build/qv-mkdist" --layout single "$tree" "$work/dist" >/dev/null
archive="$work/dist/QUENVIS1.EXE"

# Both must expand the same files before their times mean anything.
mkdir "$work/check-sfx" "$work/check-unzip"
(cd "$work/check-sfx" && "$archive" </dev/null >/dev/null) || { echo "qv-sfx failed" >&2; exit 1; }
unzip -qq "$archive" -d "$work/check-unzip"
diff -r "$work/check-sfx" "$work/check-unzip" >/dev/null || { echo "qv-sfx and unzip differ" >&2; exit 1; }
rm -rf "$work/check-sfx" "$work/check-unzip"

now() { date +%s.%N; }

# Each run expands into a fresh folder with no dirty data pending (sync, not
# timed); the two take turns going first.
time_sfx() {
  rm -rf "$work/out"; mkdir "$work/out"; sync
  start=$(now)
  (cd "$work/out" && "$archive" </dev/null >/dev/null)
  end=$(now)
  awk "BEGIN { printf \"%.6f\", $end - $start }"
}
time_unzip() {
  rm -rf "$work/out"; mkdir "$work/out"; sync
  start=$(now)
  unzip -qq -o "$archive" -d "$work/out"
  end=$(now)
  awk "BEGIN { printf \"%.6f\", $end - $start }"
}

best_sfx=""; best_unzip=""
min() { if [ -z "$1" ]; then echo "$2"; else awk "BEGIN { print ($2 < $1) ? $2 : $1 }"; fi; }
for round in 1 2 3 4 5; do
  if [ $((round % 2)) -eq 1 ]; then
    best_sfx=$(min "$best_sfx" "$(time_sfx)"); best_unzip=$(min "$best_unzip" "$(time_unzip)")
  else
    best_unzip=$(min "$best_unzip" "$(time_unzip)"); best_sfx=$(min "$best_sfx" "$(time_sfx)")
  fi
done

size=$(stat -c %s "$archive")
printf 'archive: %s bytes (%d MiB), 50 files, 125 MiB expanded, best of 5\n' "$size" $((size / 1048576))
awk "BEGIN { printf \"qv-sfx: %.3f s   unzip: %.3f s   ratio qv-sfx/unzip: %.2f (aim: <= 1.2)\\n\", \
  $best_sfx, $best_unzip, $best_sfx / $best_unzip }"
