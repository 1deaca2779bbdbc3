#!/bin/bash
# An upgrade of a version 3 (FOXPRORT.EXE, no FOXPRUN.EXE): the second delete
# list removes the old program files, the user's own files and the old
# run-time stay, and the run-time archives are not expanded (only deleted).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_upgrade old-v3
want=()
for f in "${INSTALLED_SAMPLE[@]}"; do
  case "$f" in FOXPRO1.OVL|FOXPRO2.OVL|FOXPRORT.MSG) ;; *) want+=("$f") ;; esac
done
want+=(CUSTOMER.DBF MYNOTES.TXT)
mapfile -t want < <(printf '%s\n' "${want[@]}" | LC_ALL=C sort)
inst_expect_files "$E2E_TMP/c/QV" "${want[@]}"
cmp -s "$QV_SOURCE/sample/old-v3/FOXPRORT.EXE" "$E2E_TMP/c/QV/FOXPRORT.EXE" ||
  e2e_fail "the earlier version's FOXPRORT.EXE was replaced"
exit 0
