#!/bin/bash
# The Windows stub under wine against wine's own plain loop of CreateFileW,
# WriteFile and CloseHandle making the same files, side by side in one run,
# best of 5: 5 000 small files in 5 folders, then one entry of 100 MiB. The
# stub marks each file for deletion until it is complete, opens everything
# relative to its folder and refuses reparse points; the loop does none of
# that. Aim: at most 1.50 for the small files.
#
#   bench/windows_stub_vs_loop.sh [build-dir] [windows-build-dir]   (default: build build-windows)
#
# QV_WINE names the command that runs a Windows program (default: the
# windows build's wine-run, else wine); QV_WINDOWS_STUB another qv-sfx.exe to
# measure (an earlier one, for a before and after). Exits 77 when there is no
# Windows build or no wine.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/bench/lib.sh"
build="$(cd "${1:-build}" && pwd)"
windows="${2:-$here/build-windows}"
[ -d "$windows" ] && windows="$(cd "$windows" && pwd)"
bench_use_wine "$windows"
wine=$bench_wine
stub="${QV_WINDOWS_STUB:-$windows/qv-sfx.exe}"
loop="$windows/bench/plain_file_loop.exe"
bench_need "$build/qv-mkdist"
if [ ! -f "$stub" ] || [ ! -f "$loop" ] || ! command -v "$wine" >/dev/null 2>&1; then
  echo "windows_stub_vs_loop: no $stub or $loop (the windows build) or no $wine" >&2
  exit 77
fi
bench_workdir
bench_begin windows_stub_vs_loop "qv-sfx.exe against a plain CreateFileW/WriteFile/CloseHandle loop under wine, 5 000 small files and one 100 MiB entry, on $(bench_fs_type "$bench_work"), best of 5"

bench_make_tree "$bench_work/small"
bench_small_files "$bench_work/small/QUENVIS1" 5
bench_make_tree "$bench_work/large"
bench_large_file "$bench_work/large/QUENVIS1/LARGE.DAT"

for kind in small large; do
  "$build/qv-mkdist" --stub "$stub" --layout single "$bench_work/$kind" "$bench_work/dist-$kind" >&2 ||
    bench_fail "qv-mkdist --stub qv-sfx.exe failed"
  # The loop's list and the files' bytes, in one order.
  (
    cd "$bench_work/$kind/QUENVIS1" || exit 1
    export LC_ALL=C
    find . -mindepth 1 -type d -printf 'D %P\n' | sort >"$bench_work/list-$kind"
    find . -type f -printf '%P\n' | sort >"$bench_work/files"
    while IFS= read -r f; do printf 'F %s %s\n' "$(stat -c %s "$f")" "$f"; done <"$bench_work/files" >>"$bench_work/list-$kind"
    tr '\n' '\0' <"$bench_work/files" | xargs -0 cat >"$bench_work/data-$kind"
  ) || bench_fail "cannot list the $kind files"
  rm -rf "${bench_work:?}/$kind"
done

# wine's own services stay up between the runs, as they do on Windows.
"$wine" cmd /c exit >/dev/null 2>&1

run_stub() { (cd "$bench_work/out" && "$wine" "$bench_work/dist-$kind/QUENVIS1.EXE" </dev/null >/dev/null); }
run_loop() {
  "$wine" "$loop" "$(bench_winpath "$bench_work/list-$kind")" "$(bench_winpath "$bench_work/data-$kind")" \
    "$(bench_winpath "$bench_work/out")" </dev/null >/dev/null
}
time_stub() { bench_time_into "$bench_work/out" run_stub; }
time_loop() { bench_time_into "$bench_work/out" run_loop; }
for kind in small large; do
  bench_same_files "$bench_work/out" run_stub run_loop || bench_fail "the stub and the loop failed or made different files"
  bench_side_by_side 5 time_stub time_loop
  bench_figure "$kind.stub" s "$bench_best_a"
  bench_figure "$kind.loop" s "$bench_best_b"
  bench_ratio "$kind.ratio" stub loop "$bench_best_a" "$bench_best_b"
done
