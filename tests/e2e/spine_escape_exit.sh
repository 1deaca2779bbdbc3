#!/bin/bash
# The first screen in a real terminal, Escape at the colour question, the
# failure line and the end banner, and a clean terminal after the last key,
# where the shell's last line says that nothing was changed.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"

drive="$E2E_TMP/drive"
mkdir -p "$drive"
e2e_start "$drive" env DOSDRIVE_A="$drive" "$QV_INSTALL"

# Row 20 is the last the first screen writes: once it shows, all of it does.
e2e_wait_at 20 10 "You may use the ESCAPE key to exit any time during installation"
[ "$(e2e_pane alternate_on)" = "1" ] || e2e_fail "the program does not run on the alternate screen"
e2e_wait_cursor off
e2e_expect_row 12 18 "Are you using a color monitor  ( Y or N ) [Y] "
e2e_expect_row 15 18 "A default response is shown in the [ ] brackets"
e2e_expect_row 16 20 "Press RETURN to accept the default response"
e2e_expect_row 18 9 "For example, press enter to accept \`Y' if you have a color monitor"
e2e_expect_row 20 10 "You may use the ESCAPE key to exit any time during installation"
for row in 1 11 13 14 17 19 21 22 23 24 25; do e2e_expect_row "$row" 1 ""; done
# Start colours 7 on 0 (grey on black), the answer cell highlighted.
e2e_expect_colours 12 18 63 "7 0"
e2e_expect_colours 12 64 64 "0 7"
e2e_expect_colours 15 18 20 "7 0"

e2e_send Escape
e2e_wait_at 14 18 " Program installation was ** NOT ** successful "
e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_expect_row 14 18 " Program installation was ** NOT ** successful "
e2e_expect_row 22 28 " --==> END OF INSTALL <==-- "
e2e_expect_row 23 29 " Press any key to EXIT !! "
# The first screen stays under the failure line; textBg is still 0.
e2e_expect_row 12 18 "Are you using a color monitor  ( Y or N ) [Y] "
e2e_expect_colours 12 64 64 "0 7"
e2e_expect_colours 14 18 64 "0 7"
e2e_expect_colours 22 28 55 "0 7"
e2e_expect_colours 23 29 54 "0 7"

e2e_send x
e2e_wait_exit
[ "$(e2e_exit_status)" = "3" ] || e2e_fail "exit status $(e2e_exit_status), expected 3 (ended by the user)"
e2e_expect_terminal_restored
e2e_screen | grep -qF "END OF INSTALL" && e2e_fail "the installer's screen is still shown after the end"
e2e_wait_for_line "The installation was ended before anything was changed."
exit 0
