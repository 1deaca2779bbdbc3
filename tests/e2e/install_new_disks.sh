#!/bin/bash
# A new installation from three diskettes in a removable drive A:, the swap
# key F12 pressed at each disk prompt; the manuals come from disk 3.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_start_from_disks "1:2:3"

inst_opening n
inst_target
inst_wait_disk_prompt 2
e2e_send F12
e2e_send Enter
inst_wait_disk_prompt 3
# The disk-2 prompt stays above, highlighted; its check's listing is gone.
e2e_expect_row 14 9 " PUT DISTRIBUTION DISK # 2 IN DRIVE A: Press any key when ready"
e2e_expect_row 15 9 "Transferring QUENVIS2.EXE from A: to C:\\QV"
e2e_send F12
e2e_send x
inst_manuals
inst_expect_completion

inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
inst_expect_qv_runs "$E2E_TMP/c/QV"
exit 0
