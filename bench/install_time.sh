#!/bin/bash
# A whole new installation of the sample from the one-folder distribution in
# tmux, every key typed ahead at the start. Prints the wall time and the CPU
# time of the installer itself apart from that of the archives it ran, and
# the installer's share of each (best of 5); asserts nothing.
#
#   bench/install_time.sh [build-dir]      (default: build)
#
# No errexit: the e2e helpers report their own failures, and their cleanup
# on exit may meet a tmux server that is already gone.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/bench/lib.sh"
bench_begin install_time "A new installation of the sample from one folder, keys typed ahead, best of 5 by wall time"
build="$(cd "${1:-build}" && pwd)"
bench_need "$build/qv-install" "$build/qv-mkdist" "$build/qv-sfx"
. "$here/tests/e2e/lib.sh"
e2e_init "$build"
E2E_TIMEOUT=60

"$build/qv-mkdist" --layout single "$here/sample/app" "$E2E_TMP/dist" >/dev/null || e2e_fail "qv-mkdist failed"

# Runs the installer and, once it has ended (a zombie, not yet reaped),
# reads its own CPU time (scheduler nanoseconds; it is single-threaded) and
# then, reaping it, the CPU time of it and the programs it waited for.
cat >"$E2E_TMP/measure.cpp" <<'CPP'
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <string>
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid == 0) { execv(argv[2], argv + 2); _exit(127); }
  siginfo_t info;
  waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  unsigned long long ownNs = 0;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r")) {
    if (std::fscanf(f, "%llu", &ownNs) != 1) ownNs = 0;
    std::fclose(f);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  double total = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  double own = ownNs / 1e9;
  double wall = (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
  FILE* out = std::fopen(argv[1], "w");
  std::fprintf(out, "%.4f %.4f %.4f %d\n", wall, own, total > own ? total - own : 0.0,
               WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  std::fclose(out);
  return 0;
}
CPP
c++ -O2 -o "$E2E_TMP/measure" "$E2E_TMP/measure.cpp" || e2e_fail "cannot build the measuring helper"

keys=(Enter Enter n Enter c Enter Enter Enter Enter Enter x)
best_wall="" best_own="" best_children=""
for round in 1 2 3 4 5; do
  rm -rf "$E2E_TMP/c" "$E2E_TMP/result"; mkdir -p "$E2E_TMP/c"
  e2e_start "$E2E_TMP/dist" env DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" \
    "$E2E_TMP/measure" "$E2E_TMP/result" "$QV_INSTALL"
  e2e_send "${keys[@]}"
  deadline=$((SECONDS + E2E_TIMEOUT))
  until [ -s "$E2E_TMP/result" ]; do
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "the installation did not end"
    sleep 0.02
  done
  read -r wall own children status <"$E2E_TMP/result"
  [ "$status" = 0 ] || e2e_fail "the installation ended with status $status"
  [ -x "$E2E_TMP/c/QV/QV.BAT" ] || e2e_fail "nothing was installed"
  e2e_stop
  if [ -z "$best_wall" ] || awk "BEGIN { exit !($wall < $best_wall) }"; then
    best_wall=$wall best_own=$own best_children=$children
  fi
done
bench_figure wall s "$best_wall"
bench_figure installer_cpu s "$best_own"
bench_figure archives_cpu s "$best_children"
bench_ratio installer_share installer_cpu all_cpu "$best_own" "$(awk -v a="$best_own" -v b="$best_children" 'BEGIN { print a + b }')"
bench_ratio installer_load installer_cpu wall "$best_own" "$best_wall"
