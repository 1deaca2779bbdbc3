#!/bin/bash
# An unattended upgrade of version 2 from the one-folder distribution:
# recorded in a real terminal with --record, then replayed with no terminal
# and again in tmux, each over its own copy of the earlier version. The
# replays leave the tree the recorded run left, the user's files included.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/unattended_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist single
answers="$E2E_TMP/answers.txt"
for c in c c2 c3; do
  mkdir -p "$E2E_TMP/$c"
  cp -p -r "$QV_SOURCE/sample/old-v2" "$E2E_TMP/$c/QV"
done
e2e_start "$E2E_TMP/dist" env DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL" --record "$answers"
inst_opening y
e2e_wait_for "Which DRIVE contains the earlier VERSION of QV"
inst_target
inst_wait_disk_prompt 2
e2e_send Enter
inst_wait_disk_prompt 3
e2e_send Enter
inst_manuals
inst_expect_completion
[ -e "$E2E_TMP/c/QV/FOXPRUN.EXE" ] && e2e_fail "the recorded upgrade left the old run-time"
unat_expect_answers_have "$answers" "key y"

unat_replay_plain "$E2E_TMP/dist" "$E2E_TMP/dist" "$E2E_TMP/c2" "$answers"
unat_expect_plain_completion
grep -qF "****  WARNING  ****" "$E2E_TMP/replay.out" || e2e_fail "the warning box was not printed"
unat_expect_same_tree "$E2E_TMP/c" "$E2E_TMP/c2"

unat_replay_in_tmux "$E2E_TMP/dist" "$E2E_TMP/dist" "$E2E_TMP/c3" "$answers"
unat_expect_same_tree "$E2E_TMP/c" "$E2E_TMP/c3"
exit 0
