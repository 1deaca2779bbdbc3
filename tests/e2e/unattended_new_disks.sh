#!/bin/bash
# An unattended new installation from three diskettes: recorded in a real
# terminal with --record (an ignored key, a typing slip mended with
# Backspace, F12 at each disk prompt), then replayed from the answers file
# with no terminal at all and again in tmux, each onto an empty C:. Every
# run leaves the same tree.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/unattended_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist disks
stack="$E2E_TMP/dist/DISK1:$E2E_TMP/dist/DISK2:$E2E_TMP/dist/DISK3"
answers="$E2E_TMP/answers.txt"
mkdir -p "$E2E_TMP/c"
e2e_start "$E2E_TMP/dist/DISK1" env DOSDRIVE_A="$stack" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL" --record "$answers"
e2e_wait_for "Are you using a color monitor"
e2e_send F1  # ignored by the question, and left out of the answers
inst_opening n
e2e_wait_for "(C, D, E, F, G)"
e2e_send c
e2e_wait_for "Enter a name for the sub-directory"
e2e_send -l 'QVX'
e2e_send BSpace Enter
e2e_wait_for "Are the above selections CORRECT"
e2e_send Enter
inst_wait_disk_prompt 2
e2e_send F12
e2e_send Enter
inst_wait_disk_prompt 3
e2e_send F12
e2e_send x
inst_manuals
inst_expect_completion
inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"

# The file reads as the run went: the screens as comments, one key a line.
for line in "key Enter" "key n" "key c" "key Q" "key V" "key X" "key Backspace" "key F12" "key x" \
  "# 17|        Continue with the installation of QV  ( Y or N ) [Y]"; do
  unat_expect_answers_have "$answers" "$line"
done
grep -qx "key F1" "$answers" && e2e_fail "the ignored F1 was recorded"
[ "$(grep -cx "key F12" "$answers")" = 2 ] || e2e_fail "the answers do not hold two swaps"

unat_replay_plain "$E2E_TMP/dist/DISK1" "$stack" "$E2E_TMP/c2" "$answers"
unat_expect_plain_completion
grep -qF "PUT DISTRIBUTION DISK # 3 IN DRIVE A:" "$E2E_TMP/replay.out" || e2e_fail "the disk-3 prompt was not printed"
unat_expect_same_tree "$E2E_TMP/c" "$E2E_TMP/c2"

unat_replay_in_tmux "$E2E_TMP/dist/DISK1" "$stack" "$E2E_TMP/c3" "$answers"
unat_expect_same_tree "$E2E_TMP/c" "$E2E_TMP/c3"
exit 0
