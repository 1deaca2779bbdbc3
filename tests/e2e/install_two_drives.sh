#!/bin/bash
# Two removable drives, A: with two empty disks and B: with the three
# distribution diskettes: the installation runs from B: to the end with the
# disk keys alone. F12 changes the disk in the selected drive, Shift+F12 and
# Ctrl+backslash select the next drive; the selection follows the drive the
# installer last used, and row 26 marks it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist disks
mkdir -p "$E2E_TMP/a1" "$E2E_TMP/a2" "$E2E_TMP/c"
dist="$E2E_TMP/dist"
e2e_start "$dist/DISK1" env DOSDRIVE_A="$E2E_TMP/a1:$E2E_TMP/a2" \
  DOSDRIVE_B="$dist/DISK1:$dist/DISK2:$dist/DISK3" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"

keys='F12 swaps [ ], Shift+F12 or Ctrl+\ selects'
status() { e2e_wait_at 26 1 "$1  $keys"; }

# Before the installer has looked at a drive, the first removable one is
# selected; the look for an expanded copy in the current directory moves the
# selection to B:.
e2e_wait_for "Are you using a color monitor"
status "[A: disk 1 of 2]  B: disk 1 of 3"
e2e_send Enter
e2e_wait_at 17 8 " Continue with the installation of QV  ( Y or N ) [Y] "
status "A: disk 1 of 2  [B: disk 1 of 3]"
e2e_send Enter
e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
e2e_send n
e2e_wait_for "Where is the DISTRIBUTION disk"
e2e_send b
inst_target

prompt() {
  local row=14
  [ "$1" = 3 ] && row=17
  e2e_wait_at "$row" 9 " PUT DISTRIBUTION DISK # $1 IN DRIVE B: Press any key when ready "
}
prompt 2
status "A: disk 1 of 2  [B: disk 1 of 3]"
e2e_send S-F12
status "[A: disk 1 of 2]  B: disk 1 of 3"
e2e_send 'C-\'
status "A: disk 1 of 2  [B: disk 1 of 3]"
e2e_send F12
status "A: disk 1 of 2  [B: disk 2 of 3]"
e2e_send Enter
prompt 3
e2e_expect_row 15 9 "Transferring QUENVIS2.EXE from B: to C:\\QV"
e2e_send F12
status "A: disk 1 of 2  [B: disk 3 of 3]"
e2e_send x
inst_manuals
inst_expect_completion

inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
exit 0
