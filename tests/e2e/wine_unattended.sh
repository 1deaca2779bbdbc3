#!/bin/bash
# Unattended runs of qv-install.exe under wine: a run recorded in wine's
# console with --record, then replayed with its output to a file (no
# console at all, the screens printed as text) and again in the console.
# Each ends where the recorded one did, by the user's Escape (status 3).
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$@"
wine_init

drive="$E2E_TMP/drive"
answers="$E2E_TMP/answers.txt"
mkdir -p "$drive" "$E2E_TMP/c"
run() { env DOSDRIVE_A="$(wine_path "$drive")" DOSDRIVE_C="$(wine_path "$E2E_TMP/c")" "$WINE" "$QV_INSTALL" "$@"; }

e2e_start "$drive" env DOSDRIVE_A="$(wine_path "$drive")" DOSDRIVE_C="$(wine_path "$E2E_TMP/c")" \
  "$WINE" "$QV_INSTALL" --record "$(wine_path "$answers")"
E2E_TIMEOUT=60 e2e_wait_at 12 18 "Are you using a color monitor  ( Y or N ) [Y] "
e2e_send M-y  # taken by no question: not recorded
e2e_send Escape
e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_send x
e2e_wait_exit
[ "$(e2e_exit_status)" = "3" ] || e2e_fail "the recorded run ended with status $(e2e_exit_status), expected 3"
[ "$(grep -c '^key ' "$answers")" = 2 ] && grep -qxF "key Escape" "$answers" && grep -qxF "key x" "$answers" ||
  e2e_fail "the answers file does not hold the two keys: $(cat "$answers")"
grep -q $'\r' "$answers" && e2e_fail "the answers file has Windows line ends: it is not the same file as on Linux"
grep -qF "# 12|" "$answers" || e2e_fail "the answers file does not show the screen: $(cat "$answers")"

# With no console: the screens as text on standard output, a pipeline's run.
(cd "$drive" && run --replay "$(wine_path "$answers")" </dev/null >"$E2E_TMP/replay.out" 2>"$E2E_TMP/replay.err")
status=$?
[ "$status" = 3 ] || e2e_fail "the replay without a console ended with status $status: $(cat "$E2E_TMP/replay.err")"
grep -q $'\e' "$E2E_TMP/replay.out" && e2e_fail "the replay without a console wrote escape sequences"
tr -d '\r' <"$E2E_TMP/replay.out" >"$E2E_TMP/replay.txt"
grep -qF "Are you using a color monitor  ( Y or N ) [Y]" "$E2E_TMP/replay.txt" &&
  grep -qF -- "--==> END OF INSTALL <==--" "$E2E_TMP/replay.txt" &&
  grep -qF "Program installation was ** NOT ** successful" "$E2E_TMP/replay.txt" ||
  e2e_fail "the replay did not print the run's screens: $(cat "$E2E_TMP/replay.txt")"
[ "$(grep -c '^---- screen' "$E2E_TMP/replay.txt")" = 2 ] ||
  e2e_fail "the replay printed $(grep -c '^---- screen' "$E2E_TMP/replay.txt") screens, expected 2"

# In the console, drawn as usual, ending by itself.
e2e_stop
e2e_start "$drive" env DOSDRIVE_A="$(wine_path "$drive")" DOSDRIVE_C="$(wine_path "$E2E_TMP/c")" \
  "$WINE" "$QV_INSTALL" --replay "$(wine_path "$answers")"
E2E_TIMEOUT=60 e2e_wait_exit
[ "$(e2e_exit_status)" = "3" ] || e2e_fail "the replay in the console ended with status $(e2e_exit_status)"
# wine draws the console's buffer when it gets to it: a run this short may
# never show. It must not have printed its screens as text, though.
grep -aqF -- "---- screen" "$E2E_TMP/output" && e2e_fail "the replay in the console printed its screens as text"
exit 0
