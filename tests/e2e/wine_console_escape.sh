#!/bin/bash
# qv-install.exe in wine's console in a real terminal: a window too small
# shows the request for a larger one and drops keys; in one large enough, the
# first screen with its colours, row 26 and F12 changing the disk, keys as
# tmux sends them, Escape and a key end the run with status 3, and the
# console window is given back. (Ctrl+C
# is left out: the terminal turns it into a signal for every program in the
# window, this script's shell too.)
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$@"
wine_init

drive="$E2E_TMP/drive"
mkdir -p "$drive" "$E2E_TMP/c"
# start [-r rows] folder [command words before the program...]
start() {
  local size=()
  if [ "$1" = "-r" ]; then size=(-r "$2"); shift 2; fi
  local dir="$1"; shift
  e2e_start "${size[@]}" "$dir" env DOSDRIVE_A="$(wine_path "$drive")" DOSDRIVE_C="$(wine_path "$E2E_TMP/c")" \
    "$@" "$WINE" "$QV_INSTALL"
}

# wine's console keeps the size the terminal had at its start.
start -r 24 "$drive"
E2E_TIMEOUT=60 e2e_wait_for "Please make this window at least 80 columns wide and 25 rows high."
e2e_expect_row 2 1 "(It is 80 x 24 now.)"
e2e_send Escape
sleep 0.5
[ -e "$E2E_TMP/status" ] && e2e_fail "a key typed at the size notice was taken"
e2e_expect_row 1 1 "Please make this window at least 80 columns wide and 25 rows high."
e2e_stop

# A: a removable drive of two disks (';' between them on Windows): row 26
# tells which is in, and F12 changes it.
mkdir -p "$E2E_TMP/disk2"
start "$drive" env DOSDRIVE_A="$(wine_path "$drive");$(wine_path "$E2E_TMP/disk2")"

E2E_TIMEOUT=60 e2e_wait_at 20 10 "You may use the ESCAPE key to exit any time during installation"
e2e_expect_row 12 18 "Are you using a color monitor  ( Y or N ) [Y] "
e2e_expect_row 20 10 "You may use the ESCAPE key to exit any time during installation"
for row in 1 11 13 14 17 19 21 22 23 24 25; do e2e_expect_row "$row" 1 ""; done
# The answer's cell is highlighted (wine draws grey on black in the
# terminal's own colours).
e2e_expect_colours 12 64 64 "0 7"
[ "$(e2e_cell_colours 12 63)" = "0 7" ] && e2e_fail "the highlight spills over the question"

e2e_wait_at 26 1 "A: disk 1 of 2 (F12 swaps)"
e2e_expect_colours 26 1 26 "0 7"
e2e_send F12
e2e_wait_at 26 1 "A: disk 2 of 2 (F12 swaps)"
e2e_send F12
e2e_wait_at 26 1 "A: disk 1 of 2 (F12 swaps)"

# Extended keys answer no question.
e2e_send M-y
e2e_send F1
e2e_send Down
sleep 0.5
e2e_expect_row 12 18 "Are you using a color monitor  ( Y or N ) [Y] "

e2e_send Escape
e2e_wait_at 14 18 " Program installation was ** NOT ** successful "
e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_expect_colours 14 18 64 "0 7"
e2e_send x
e2e_wait_exit
[ "$(e2e_exit_status)" = "3" ] || e2e_fail "exit status $(e2e_exit_status), expected 3 (ended by the user)"
e2e_screen | grep -qF "END OF INSTALL" && e2e_fail "the installer's screen is still shown after the end"
exit 0
