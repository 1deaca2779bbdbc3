#!/bin/bash
# A new installation from the one-folder distribution with every default:
# the title panel, both disk prompts answered with a key, the manuals, the
# completion screen; then C:\QV holds exactly the installed sample and QV runs.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist single
inst_new_from_single
inst_expect_completion

inst_expect_files "$E2E_TMP/c" QV
inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
inst_expect_qv_runs "$E2E_TMP/c/QV"
# The distribution is left as it was.
[ "$(ls "$E2E_TMP/dist" | wc -l)" = 9 ] || e2e_fail "the distribution changed"
exit 0
