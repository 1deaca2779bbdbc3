#!/bin/bash
# Diskettes with an empty slot after disk 1: at the disk-2 prompt F12 opens
# the door, the check reports it, the prompt comes again; F12 brings disk 2
# and the installation goes on to success.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_start_from_disks "1::2:3"

inst_opening n
inst_target
inst_wait_disk_prompt 2
e2e_send F12
e2e_send Enter
e2e_wait_at 22 19 "Please CLOSE it and then press enter."
e2e_expect_row 21 19 "You forgot to close the DOOR on drive A:"
e2e_expect_row 22 19 "Please CLOSE it and then press enter."
e2e_expect_colours 21 19 58 "$NORMAL"
# The prompt is shown again over the report.
inst_wait_disk_prompt 2
e2e_send F12
e2e_send Enter
inst_wait_disk_prompt 3
# The good check erased the report.
for row in 19 20 21 22; do e2e_expect_row "$row" 1 ""; done
e2e_send F12
e2e_send Enter
inst_manuals
inst_expect_completion
inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
exit 0
