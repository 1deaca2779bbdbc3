#!/bin/bash
# A first run with no setting at all, as a new user types it in the
# distribution folder: A: is that folder, C: the default hard disk under the
# (here temporary) home folder, shown on row 26 and made when the run first
# uses it, for the user alone: a run ended by Escape at the first question
# leaves nothing; the installation lands there and the run ends by saying
# where.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist single
home="$E2E_TMP/home"
mkdir -p "$home"
hd="$home/.local/share/qv-install/C"
# Nothing of the caller's drive settings or data folder may count here.
while IFS='=' read -r name _; do
  case "$name" in DOSDRIVE_*) unset "$name" ;; esac
done < <(env)
unset XDG_DATA_HOME

e2e_start "$E2E_TMP/dist" env -u XDG_DATA_HOME HOME="$home" "$QV_INSTALL"
e2e_wait_for "Are you using a color monitor"
e2e_expect_row 26 1 "C: ~/.local/share/qv-install/C"
[ -e "$home/.local" ] && e2e_fail "the default hard disk was made at start"
e2e_send Escape
e2e_wait_for "Press any key to EXIT"
e2e_send Enter
e2e_wait_exit
[ "$(e2e_exit_status)" = 3 ] || e2e_fail "Escape ended the run with status $(e2e_exit_status)"
[ -e "$home/.local" ] && e2e_fail "a run ended at the first question left $(find "$home/.local")"
e2e_stop

e2e_start "$E2E_TMP/dist" env -u XDG_DATA_HOME HOME="$home" "$QV_INSTALL"
inst_opening n
inst_target
inst_disks_and_manuals
inst_expect_completion
for folder in "$home/.local" "$home/.local/share" "$home/.local/share/qv-install" "$hd"; do
  [ "$(stat -c %a "$folder")" = 700 ] || e2e_fail "$folder has mode $(stat -c %a "$folder"), expected 700"
done

inst_expect_files "$hd" QV
inst_expect_files "$hd/QV" "${INSTALLED_SAMPLE[@]}"
# After the run, on the normal screen.
e2e_wait_for_line "C:\\QV is the host folder $hd/QV"
[ -e "$E2E_TMP/data" ] && e2e_fail "the data folder of the test environment was used"
exit 0
