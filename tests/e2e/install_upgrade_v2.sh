#!/bin/bash
# An upgrade of a version 2 (with FOXPRUN.EXE): both delete lists remove the
# old program files, the user's own files stay, all four archives expand.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_upgrade old-v2
want=("${INSTALLED_SAMPLE[@]}" CUSTOMER.DBF MYNOTES.TXT)
mapfile -t want < <(printf '%s\n' "${want[@]}" | LC_ALL=C sort)
inst_expect_files "$E2E_TMP/c/QV" "${want[@]}"
exit 0
