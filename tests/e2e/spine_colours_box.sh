#!/bin/bash
# DOS colours as the terminal's ANSI colours (blue is ANSI 4) after Return at
# the colour question, and the double-line box of the upgrade warning in
# Unicode, or in ASCII stand-ins where the locale is not UTF-8.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"

drive="$E2E_TMP/drive"
mkdir -p "$drive"
frame="$(printf '%055d' 0 | tr 0 '=')"

for locale in C.UTF-8 C; do
  e2e_start "$drive" env LANG="$locale" DOSDRIVE_A="$drive" "$QV_INSTALL"
  e2e_wait_for "Are you using a color monitor"
  e2e_send Enter
  e2e_wait_for "Continue with the installation of QV"
  # Normal text is grey (7) on blue: DOS 1, ANSI 4; the title panel reversed.
  e2e_expect_colours 1 1 3 "7 4"
  e2e_expect_colours 17 8 10 "7 4"
  e2e_expect_colours 4 25 27 "4 7"
  e2e_send Enter
  e2e_wait_for "Are you UPGRADING"
  e2e_send y
  # The question below the box shows once the whole box does.
  e2e_wait_for "Where is the DISTRIBUTION disk"
  if [ "$locale" = C ]; then
    top=" +${frame//=/-}+ " side="|" bottom=" +${frame//=/-}+ "
  else
    top=" ╔${frame//=/═}╗ " side="║" bottom=" ╚${frame//=/═}╝ "
  fi
  e2e_expect_row 2 12 "$top"
  e2e_expect_row 3 12 " $side                  ****  WARNING  ****                  $side "
  e2e_expect_row 7 12 "$bottom"
  e2e_expect_colours 2 12 14 "4 7"
  e2e_send Escape
  e2e_wait_at 14 18 " Program installation was ** NOT ** successful "
  e2e_expect_colours 14 18 20 "4 7"
  e2e_send Enter
  e2e_wait_exit
  [ "$(e2e_exit_status)" = "3" ] || e2e_fail "$locale: exit status $(e2e_exit_status), expected 3 (ended by the user)"
  e2e_expect_terminal_restored
  e2e_stop
done
exit 0
