#!/bin/bash
# The CPU that qv-install uses while it waits for a key, over 5 seconds each,
# in percent of one core: at the first question, after an extended key that
# the question ignores (its escape sequence must leave no timer loop behind)
# and at the end banner. It sleeps on its input: well under 1 %.
#
#   bench/idle_cpu.sh [build-dir]   (default: build)
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/../tests/e2e/lib.sh"
bench_begin idle_cpu "CPU used by qv-install while it waits for a key, 5 s each, in percent of one core"
e2e_init "${1:-$here/../build}"

ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

measure() {
  local pid="$1" figure="$2" seconds=5 hz before after
  hz="$(getconf CLK_TCK)"
  before="$(ticks_of "$pid")"
  sleep "$seconds"
  after="$(ticks_of "$pid")"
  bench_note "$figure: $((after - before)) ticks in $seconds s"
  bench_figure "$figure" % "$(awk -v d="$((after - before))" -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%.2f", 100 * d / hz / s }')"
}

drive="$E2E_TMP/drive"
mkdir -p "$drive"
e2e_start "$drive" env DOSDRIVE_A="$drive" "$QV_INSTALL"
e2e_wait_for "Are you using a color monitor"
pid="$(e2e_pid)"
measure "$pid" colour_question
# A key the question ignores, sent as a sequence: the parser settles it.
e2e_send F1
measure "$pid" after_extended_key
e2e_send Escape
e2e_wait_for "Press any key to EXIT"
measure "$pid" end_banner
e2e_send x
e2e_wait_exit
