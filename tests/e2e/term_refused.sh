#!/bin/bash
# A terminal type that cannot move the cursor (TERM=dumb) is refused before
# anything is drawn: a message that names TERM and what it lacks, exit
# status 2, no byte of a screen on the terminal.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"

drive="$E2E_TMP/drive"
mkdir -p "$drive"
e2e_start "$drive" env TERM=dumb DOSDRIVE_A="$drive" "$QV_INSTALL"
e2e_wait_exit
[ "$(e2e_exit_status)" = 2 ] || e2e_fail "TERM=dumb: exit status $(e2e_exit_status), expected 2"
message="$(e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | grep "^qv-install: ")"
grep -q "TERM=dumb" <<<"$message" && grep -q "cursor" <<<"$message" ||
  e2e_fail "TERM=dumb: the message does not name TERM and what it lacks: $message"
grep -q "$(printf '\033')" "$E2E_TMP/output" && e2e_fail "TERM=dumb: something was drawn: $(cat -v "$E2E_TMP/output")"
[ "$(e2e_pane alternate_on)" = 0 ] || e2e_fail "TERM=dumb: the alternate screen was entered"
e2e_expect_terminal_restored
exit 0
