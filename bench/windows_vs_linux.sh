#!/bin/bash
# The Windows programs under wine side by side with the Linux build, in one
# run: the Windows stub's size against its budget of 100 KiB and the DLLs it
# imports; the stub expanding one 100 MiB entry and 10 000 small ones (best
# of 5); a whole installation of the sample with every key typed ahead (best
# of 3). Each time is given as a ratio to the Linux figure.
#
#   bench/windows_vs_linux.sh [build-dir] [windows-build-dir]   (default: build build-windows)
#
# QV_WINE names the command that runs a Windows program (default: the
# windows build's wine-run, else wine).
# Exits 77 when there is no Windows build or no wine.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/bench/lib.sh"
build="$(cd "${1:-build}" && pwd)"
windows="${2:-$here/build-windows}"
[ -d "$windows" ] && windows="$(cd "$windows" && pwd)"
bench_use_wine "$windows"
wine=$bench_wine
bench_need "$build/qv-sfx" "$build/qv-mkdist" "$build/qv-install"
if [ ! -f "$windows/qv-sfx.exe" ] || ! command -v "$wine" >/dev/null 2>&1; then
  echo "windows_vs_linux: no Windows build at $windows or no $wine" >&2
  exit 77
fi
bench_workdir
bench_begin windows_vs_linux "The Windows programs under wine against the Linux build, on $(bench_fs_type "$bench_work"): stub best of 5, installation best of 3"

stub="$windows/qv-sfx.exe"
size=$(stat -c %s "$stub")
bench_figure stub.size bytes "$size"
bench_ratio stub.budget size 100KiB "$size" 102400
imports=$(x86_64-w64-mingw32-objdump -p "$stub" 2>/dev/null | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')
bench_note "the Windows stub imports: ${imports:-(objdump not installed)}"

bench_make_tree "$bench_work/large"
bench_large_file "$bench_work/large/QUENVIS1/LARGE.DAT"
bench_make_tree "$bench_work/small"
bench_small_files "$bench_work/small/QUENVIS1" 10
for kind in large small; do
  "$build/qv-mkdist" --layout single "$bench_work/$kind" "$bench_work/linux-$kind" >&2 || bench_fail "qv-mkdist failed"
  "$build/qv-mkdist" --stub "$stub" --layout single "$bench_work/$kind" "$bench_work/windows-$kind" >&2 ||
    bench_fail "qv-mkdist --stub qv-sfx.exe failed"
done

# wine's own services stay up between the runs, as they do on Windows.
"$wine" cmd /c exit >/dev/null 2>&1

run_linux() { (cd "$bench_work/out" && "$bench_work/linux-$kind/QUENVIS1.EXE" </dev/null >/dev/null); }
run_windows() { (cd "$bench_work/out" && "$wine" "$bench_work/windows-$kind/QUENVIS1.EXE" </dev/null >/dev/null); }
time_linux() { bench_time_into "$bench_work/out" run_linux; }
time_windows() { bench_time_into "$bench_work/out" run_windows; }
for kind in large small; do
  bench_same_files "$bench_work/out" run_windows run_linux || bench_fail "the two stubs failed or expanded different files"
  bench_side_by_side 5 time_windows time_linux
  bench_figure "stub.$kind.windows" s "$bench_best_a"
  bench_figure "stub.$kind.linux" s "$bench_best_b"
  bench_ratio "stub.$kind.ratio" windows linux "$bench_best_a" "$bench_best_b"
done
rm -rf "$bench_work/large" "$bench_work/small" "$bench_work"/linux-* "$bench_work"/windows-* "$bench_work/out"

# A whole installation in tmux, every key typed ahead, timed from the start
# to the end of the installer.
if [ ! -f "$windows/qv-install.exe" ]; then
  bench_note "no qv-install.exe in $windows: the installation is not measured"
  exit 0
fi
. "$here/tests/e2e/lib.sh"
e2e_init "$build"
E2E_TIMEOUT=120
"$build/qv-mkdist" --layout single "$here/sample/app" "$E2E_TMP/linux" >/dev/null || e2e_fail "qv-mkdist failed"
"$build/qv-mkdist" --stub "$stub" --layout single "$here/sample/app" "$E2E_TMP/windows" >/dev/null ||
  e2e_fail "qv-mkdist --stub qv-sfx.exe failed"
keys=(Enter Enter n Enter c Enter Enter Enter Enter Enter x)
install_once() {
  local dist=$1
  shift
  rm -rf "$E2E_TMP/c"
  mkdir -p "$E2E_TMP/c"
  local start end
  start=$(bench_now)
  # The window's shell notes the exit status in $E2E_TMP/status.
  e2e_start "$dist" "$@"
  e2e_send "${keys[@]}"
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [ -s "$E2E_TMP/status" ]; do
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "the installation did not end"
    sleep 0.02
  done
  end=$(bench_now)
  [ "$(e2e_exit_status)" = 0 ] || e2e_fail "the installation ended with status $(e2e_exit_status)"
  [ -f "$E2E_TMP/c/QV/QV.BAT" ] || e2e_fail "nothing was installed"
  e2e_stop
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}
time_install_linux() { install_once "$E2E_TMP/linux" env DOSDRIVE_A="$E2E_TMP/linux" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"; }
time_install_windows() {
  install_once "$E2E_TMP/windows" env DOSDRIVE_A="$(bench_winpath "$E2E_TMP/windows")" \
    DOSDRIVE_C="$(bench_winpath "$E2E_TMP/c")" \
    "$wine" "$windows/qv-install.exe"
}
bench_side_by_side 3 time_install_windows time_install_linux
bench_figure install.windows s "$bench_best_a"
bench_figure install.linux s "$bench_best_b"
bench_ratio install.ratio windows linux "$bench_best_a" "$bench_best_b"
