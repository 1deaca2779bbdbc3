#!/bin/bash
# Row 26 shows the removable drive's disk and F12 swaps it; a window smaller
# than 80 x 25 shows only a notice, keys typed at it answer nothing, and the
# DOS screen comes back as it was once the window is large enough again; a
# run ended while the window is small gives the terminal back as well. A window that
# starts too small gets the screen once it fits; at 80 x 25 there is no
# status line.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"

mkdir -p "$E2E_TMP/disk1" "$E2E_TMP/disk2" "$E2E_TMP/c"
e2e_start "$E2E_TMP/disk1" env DOSDRIVE_A="$E2E_TMP/disk1:$E2E_TMP/disk2" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
e2e_wait_at 26 1 "A: disk 1 of 2 (F12 swaps)"
e2e_expect_row 26 1 "A: disk 1 of 2 (F12 swaps)"

e2e_send F12
e2e_wait_at 26 1 "A: disk 2 of 2 (F12 swaps)"
e2e_send F12
e2e_wait_at 26 1 "A: disk 1 of 2 (F12 swaps)"
e2e_expect_row 12 18 "Are you using a color monitor  ( Y or N ) [Y] "
e2e_expect_row 14 1 ""

before="$(e2e_screen)"
e2e_tmux resize-window -t "$E2E_TARGET" -x 60 -y 20
e2e_wait_for "Please make this window at least 80 columns wide"
e2e_screen | grep -qF "color monitor" && e2e_fail "the DOS screen is drawn in a window too small for it"
# Keys typed while the window is small are dropped: the user cannot see
# what they would answer.
e2e_send Escape
e2e_send n
sleep 0.3

e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 26
e2e_wait_at 26 1 "A: disk 1 of 2 (F12 swaps)"
[ "$(e2e_screen)" = "$before" ] || e2e_fail "the screen after the window fits again differs from the one before"
e2e_expect_colours 12 18 20 "7 0"
e2e_send Escape
e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_expect_row 14 18 " Program installation was ** NOT ** successful "
e2e_expect_row 12 18 "Are you using a color monitor  ( Y or N ) [Y] "
e2e_expect_row 26 1 "A: disk 1 of 2 (F12 swaps)"
e2e_expect_colours 12 18 20 "7 0"
e2e_expect_colours 14 18 20 "0 7"
e2e_screen | grep -qF "Please make this window" && e2e_fail "the notice stays after the window fits"

# A key at the end banner while the window is small ends nothing; a run
# ended while the window is small gives the terminal back all the same.
e2e_tmux resize-window -t "$E2E_TARGET" -x 60 -y 20
e2e_wait_for "Please make this window at least 80 columns wide"
e2e_send x
sleep 0.3
[ -e "$E2E_TMP/status" ] && e2e_fail "a key typed at the size notice ended the run"
kill -TERM "$(e2e_pid)"
e2e_wait_exit
[ "$(e2e_exit_status)" = "143" ] || e2e_fail "exit status $(e2e_exit_status), expected 143"
e2e_expect_terminal_restored
e2e_stop

# A window of 80 x 24 from the start: only the notice. At 80 x 25 the DOS
# screen comes, with its row 25 its own: there is no row for the status line.
e2e_start -r 24 "$E2E_TMP/disk1" env DOSDRIVE_A="$E2E_TMP/disk1:$E2E_TMP/disk2" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
e2e_wait_at 2 1 "(It is 80 x 24 now.)"
e2e_expect_row 1 1 "Please make this window at least 80 columns wide and 25 rows high."
e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 25
e2e_wait_at 20 10 "You may use the ESCAPE key to exit any time during installation"
e2e_expect_row 12 18 "Are you using a color monitor  ( Y or N ) [Y] "
e2e_expect_row 25 1 ""
e2e_expect_colours 25 1 80 "7 0"
e2e_send Escape
e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_send x
e2e_wait_exit
[ "$(e2e_exit_status)" = "3" ] || e2e_fail "80 x 25: exit status $(e2e_exit_status), expected 3 (ended by the user)"
e2e_expect_terminal_restored
exit 0
