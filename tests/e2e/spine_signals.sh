#!/bin/bash
# SIGTERM, SIGHUP and SIGINT sent from outside while the installer waits at
# its first question: the program ends by the signal, and the terminal is
# back as it was (normal screen, cursor shown, usual line modes).
. "$(dirname "$0")/lib.sh"
e2e_init "$@"

drive="$E2E_TMP/drive"
mkdir -p "$drive"
for signal in TERM HUP INT; do
  e2e_start "$drive" env DOSDRIVE_A="$drive" "$QV_INSTALL"
  e2e_wait_for "Are you using a color monitor"
  [ "$(e2e_pane alternate_on)" = "1" ] || e2e_fail "not on the alternate screen before SIG$signal"
  pid="$(e2e_pid)"
  [ -n "$pid" ] || e2e_fail "no program to signal"
  kill -s "$signal" "$pid"
  e2e_wait_exit
  expected=$((128 + $(kill -l "$signal")))
  [ "$(e2e_exit_status)" = "$expected" ] || e2e_fail "SIG$signal: exit status $(e2e_exit_status), expected $expected"
  e2e_expect_terminal_restored
  e2e_stop
done
exit 0
