#!/bin/bash
# A whole new installation of the sample into a hard-disk image (a FAT16
# partition made by sfdisk and mkfs.fat) against the same into a folder,
# each replayed from the same answers with no terminal, taking turns, best
# of 9 by wall time; the image's writes are flushed in their order, the
# folder's are not. Asserts nothing.
#
#   bench/install_into_image.sh [build-dir]      (default: build)
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/bench/lib.sh"
bench_begin install_into_image "A new installation of the sample into a hard-disk image against a folder, replayed, best of 9"
build="$(cd "${1:-build}" && pwd)"
bench_need "$build/qv-install" "$build/qv-mkdist"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in sfdisk mkfs.fat; do
  command -v "$tool" >/dev/null || { bench_note "no $tool"; exit 77; }
done
bench_workdir
"$build/qv-mkdist" --layout single "$here/sample/app" "$bench_work/dist" >/dev/null || bench_fail "qv-mkdist failed"
for key in Enter Enter n Enter c Enter Enter Enter Enter Enter x; do echo "key $key"; done >"$bench_work/answers.txt"
blank="$bench_work/blank.img"
truncate -s 64M "$blank"
printf 'label: dos\nstart=2048, type=06\n' | sfdisk -q "$blank" || bench_fail "sfdisk failed"
mkfs.fat -F 16 --offset 2048 "$blank" $((63 * 1024)) >/dev/null || bench_fail "mkfs.fat failed"
bench_note "on $(bench_fs_type "$bench_work")"

# install C: the run into C:, timed; it must complete.
install() {
  local start end
  start=$(bench_now)
  (cd "$bench_work/dist" && DOSDRIVE_A=. DOSDRIVE_C="$1" "$build/qv-install" --replay "$bench_work/answers.txt" \
    </dev/null >/dev/null 2>&1) || return 1
  end=$(bench_now)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}
into_image() {
  cp "$blank" "$bench_work/hdd.img" && install "$bench_work/hdd.img"
}
into_folder() {
  rm -rf "$bench_work/c" && mkdir "$bench_work/c" && install "$bench_work/c"
}
bench_side_by_side 9 into_image into_folder
bench_figure image s "$bench_best_a"
bench_figure folder s "$bench_best_b"
bench_ratio ratio image folder "$bench_best_a" "$bench_best_b"
