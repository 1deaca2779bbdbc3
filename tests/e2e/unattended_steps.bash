# Helpers for the tests of unattended installations: a run recorded in
# tmux with --record, then replayed with --replay with no terminal at all
# and again in tmux, each into a C: of its own, the trees compared. Sourced
# after lib.sh and install_steps.bash; QV_BUILD and QV_SOURCE are set.

# Every file and folder under $1 with its mode and size, and the contents:
# the same as under $2.
unat_expect_same_tree() {
  local listing_a listing_b
  listing_a="$(cd "$1" && find . -printf '%p %y %m %s\n' | LC_ALL=C sort)"
  listing_b="$(cd "$2" && find . -printf '%p %y %m %s\n' | LC_ALL=C sort)"
  [ "$listing_a" = "$listing_b" ] || e2e_fail "the trees differ:
$(diff <(echo "$listing_a") <(echo "$listing_b"))"
  diff -r "$1" "$2" >/dev/null || e2e_fail "the files under $1 and $2 differ: $(diff -rq "$1" "$2")"
}

# unat_replay_plain start-folder drive-a c-folder answers: a replay with
# standard input, output and error not terminals (a pipeline's run). The
# status is in UNAT_STATUS, what it printed in $E2E_TMP/replay.out and
# $E2E_TMP/replay.err.
unat_replay_plain() {
  mkdir -p "$3"
  (cd "$1" && DOSDRIVE_A="$2" DOSDRIVE_C="$3" "$QV_INSTALL" --replay "$4" </dev/null >"$E2E_TMP/replay.out" \
    2>"$E2E_TMP/replay.err")
  UNAT_STATUS=$?
}

# The last screen the plain replay printed, into $E2E_TMP/replay.last.
unat_last_screen() {
  local last
  last="$(awk '/^---- screen/ { n = NR } END { print n }' "$E2E_TMP/replay.out")"
  [ -n "$last" ] || e2e_fail "the replay printed no screen"
  tail -n +"$last" "$E2E_TMP/replay.out" >"$E2E_TMP/replay.last"
}

# The plain replay ended on the completion screen: status 0, nothing on
# standard error, the end banner's screen printed last.
unat_expect_plain_completion() {
  [ "$UNAT_STATUS" = 0 ] || e2e_fail "the replay ended with status $UNAT_STATUS: $(cat "$E2E_TMP/replay.err")"
  [ -s "$E2E_TMP/replay.err" ] && e2e_fail "the replay wrote to standard error: $(cat "$E2E_TMP/replay.err")"
  grep -q $'\e' "$E2E_TMP/replay.out" && e2e_fail "the replay without a terminal wrote escape sequences"
  unat_last_screen
  grep -qF "Quennoral Vistrak was SUCCESSFULLY installed." "$E2E_TMP/replay.last" &&
    grep -qF -- "--==> END OF INSTALL <==--" "$E2E_TMP/replay.last" &&
    grep -qF "Press any key to EXIT !!" "$E2E_TMP/replay.last" ||
    e2e_fail "the last screen printed is not the completion screen: $(cat "$E2E_TMP/replay.last")"
}

# unat_replay_in_tmux start-folder drive-a c-folder answers: the same replay
# on a terminal, drawn as usual; it must end by itself with status 0 and
# the terminal restored.
unat_replay_in_tmux() {
  e2e_stop
  mkdir -p "$3"
  e2e_start "$1" env DOSDRIVE_A="$2" DOSDRIVE_C="$3" "$QV_INSTALL" --replay "$4"
  E2E_TIMEOUT=30 inst_expect_exit_status 0
  grep -aqF "SUCCESSFULLY" "$E2E_TMP/output" || e2e_fail "the replay on a terminal never drew the completion screen"
}

# The answers file holds a key line, and its screen comments.
unat_expect_answers_have() {
  grep -qxF -- "$2" "$1" || e2e_fail "the answers file has no line \"$2\":
$(cat "$1")"
}
