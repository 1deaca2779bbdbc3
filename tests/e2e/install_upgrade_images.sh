#!/bin/bash
# An upgrade of a version 2 (FOXPRUN.EXE) from the diskette images, with the
# drives of an emulator's configuration: the mounts snippet qv-mkdist
# writes beside the images, and a mount line for C:. The user's files stay,
# the installed files are the application's.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

"$QV_BUILD/qv-mkdist" --layout images --mounts-snippet "$E2E_TMP/dist/qv.conf" "$QV_SOURCE/sample/app" \
  "$E2E_TMP/dist" >/dev/null || e2e_fail "qv-mkdist failed"
grep -qx "imgmount a DISK1.IMG DISK2.IMG DISK3.IMG -t floppy" "$E2E_TMP/dist/qv.conf" ||
  e2e_fail "the snippet holds: $(cat "$E2E_TMP/dist/qv.conf")"
mkdir -p "$E2E_TMP/c"
cp -p -r "$QV_SOURCE/sample/old-v2" "$E2E_TMP/c/QV"
{ cat "$E2E_TMP/dist/qv.conf"; printf 'mount c "%s"\nc:\n' "$E2E_TMP/c"; } >"$E2E_TMP/dosbox.conf"

e2e_start "$E2E_TMP/dist" "$QV_INSTALL" --mounts "$E2E_TMP/dosbox.conf"
inst_opening y
e2e_wait_for "Which DRIVE contains the earlier VERSION of QV"
inst_target
inst_wait_disk_prompt 2
inst_expect_warning_box
e2e_send F12
e2e_send Enter
inst_wait_disk_prompt 3
e2e_send F12
e2e_send Enter
inst_manuals
inst_expect_completion

for f in CUSTOMER.DBF MYNOTES.TXT; do
  cmp -s "$QV_SOURCE/sample/old-v2/$f" "$E2E_TMP/c/QV/$f" || e2e_fail "$f changed"
done
inst_expect_same_as_sample "$E2E_TMP/c/QV"
inst_expect_qv_runs "$E2E_TMP/c/QV"
exit 0
