#!/bin/bash
# A whole new installation under wine from a distribution made by
# qv-mkdist.exe with the Windows stub, recorded in wine's console with
# --record, then replayed with no console (the screens printed) and again in
# the console, each into a C: of its own, and from the answers and a mount
# file saved as UTF-16: the replays leave the tree the recorded run left.
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/unattended_steps.bash"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$1"
wine_init
QV_BUILD="$1" QV_SOURCE="$2"
# wine draws light grey text in the terminal's own foreground colour.
NORMAL="default 4"

dist="$E2E_TMP/dist"
answers="$E2E_TMP/answers.txt"
"$WINE" "$QV_BUILD/qv-mkdist.exe" --layout single "$(wine_path "$QV_SOURCE/sample/app")" "$(wine_path "$dist")" \
  </dev/null >/dev/null 2>"$E2E_TMP/mkdist.err" || e2e_fail "qv-mkdist.exe failed: $(cat "$E2E_TMP/mkdist.err")"
mkdir -p "$E2E_TMP/c" "$E2E_TMP/c2" "$E2E_TMP/c3"
run_in_console() {
  e2e_start "$dist" env DOSDRIVE_A="$(wine_path "$dist")" DOSDRIVE_C="$(wine_path "$1")" "$WINE" "$QV_INSTALL" "${@:2}"
}

run_in_console "$E2E_TMP/c" --record "$(wine_path "$answers")"
E2E_TIMEOUT=60 inst_opening n
inst_target
inst_disks_and_manuals
E2E_TIMEOUT=60 e2e_wait_for "Press any key to EXIT"
e2e_expect_row 10 1 "       Quennoral Vistrak was SUCCESSFULLY installed.  When the program is"
e2e_send x
e2e_wait_exit
[ "$(e2e_exit_status)" = 0 ] || e2e_fail "the recorded installation ended with status $(e2e_exit_status)"
inst_expect_same_as_sample "$E2E_TMP/c/QV"
[ -e "$E2E_TMP/c/QV/QVMAIN.FXP" ] || e2e_fail "the recorded installation left no QVMAIN.FXP"
unat_expect_answers_have "$answers" "key n"

(cd "$dist" && DOSDRIVE_A="$(wine_path "$dist")" DOSDRIVE_C="$(wine_path "$E2E_TMP/c2")" \
  "$WINE" "$QV_INSTALL" --replay "$(wine_path "$answers")" </dev/null >"$E2E_TMP/replay.raw" 2>"$E2E_TMP/replay.err")
UNAT_STATUS=$?
tr -d '\r' <"$E2E_TMP/replay.raw" >"$E2E_TMP/replay.out"
unat_expect_plain_completion
unat_expect_same_tree "$E2E_TMP/c" "$E2E_TMP/c2"

# The same from files Notepad saved as "Unicode", UTF-16 with its byte-order
# mark: the answers, and a mount file that names the drives.
mkdir -p "$E2E_TMP/c4"
utf16() { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE; }
utf16 <"$answers" >"$E2E_TMP/answers16.txt"
printf '[autoexec]\r\nmount a "%s"\r\nmount c "%s"\r\n' "$(wine_path "$dist")" "$(wine_path "$E2E_TMP/c4")" |
  utf16 >"$E2E_TMP/dosbox.conf"
(cd "$dist" && "$WINE" "$QV_INSTALL" --mounts "$(wine_path "$E2E_TMP/dosbox.conf")" \
  --replay "$(wine_path "$E2E_TMP/answers16.txt")" </dev/null >"$E2E_TMP/replay.raw" 2>"$E2E_TMP/replay.err")
UNAT_STATUS=$?
tr -d '\r' <"$E2E_TMP/replay.raw" >"$E2E_TMP/replay.out"
unat_expect_plain_completion
unat_expect_same_tree "$E2E_TMP/c" "$E2E_TMP/c4"

e2e_stop
run_in_console "$E2E_TMP/c3" --replay "$(wine_path "$answers")"
E2E_TIMEOUT=60 e2e_wait_exit
[ "$(e2e_exit_status)" = 0 ] || e2e_fail "the replay in the console ended with status $(e2e_exit_status)"
unat_expect_same_tree "$E2E_TMP/c" "$E2E_TMP/c3"
exit 0
