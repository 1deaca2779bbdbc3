#!/bin/bash
# The command line: --help and --version answer on standard output, any other
# argument is refused by name, with the usage line; without a terminal, or with drive
# settings that do not work, the program stops before the screen with exit 2.
. "$(dirname "$0")/lib.sh"
e2e_init "$@"

out="$E2E_TMP/out" err="$E2E_TMP/err"

"$QV_INSTALL" --version >"$out" 2>"$err" </dev/null
[ $? = 0 ] || e2e_fail "--version did not exit 0"
[ "$(cat "$out")" = "qv-install 1.0.0" ] || e2e_fail "--version printed \"$(cat "$out")\""
[ -s "$err" ] && e2e_fail "--version wrote to standard error"

"$QV_INSTALL" --help >"$out" 2>"$err" </dev/null
[ $? = 0 ] || e2e_fail "--help did not exit 0"
for text in "usage: qv-install" DOSDRIVE_A DOSDRIVE_Z F12 Escape "Exit status" "  2  " "  3  the user ended it"; do
  grep -qF -- "$text" "$out" || e2e_fail "--help does not mention \"$text\""
done
[ -s "$err" ] && e2e_fail "--help wrote to standard error"
# The help in Linux's forms; -h is the help too.
for text in "Several folders separated by ':' make the drive" '~/.local/share/qv-install/C' 'mount c ~/dos'; do
  grep -qF -- "$text" "$out" || e2e_fail "--help does not say \"$text\""
done
cp "$out" "$E2E_TMP/help"
"$QV_INSTALL" -h >"$out" 2>"$err" </dev/null
[ $? = 0 ] && cmp -s "$out" "$E2E_TMP/help" || e2e_fail "-h is not the help"

# Each refusal names the argument it refused, then gives the usage line.
while IFS='|' read -r args refusal; do
  if [ "$args" = "''" ]; then "$QV_INSTALL" "" >"$out" 2>"$err" </dev/null; else "$QV_INSTALL" $args >"$out" 2>"$err" </dev/null; fi
  status=$?
  [ "$status" = 2 ] || e2e_fail "arguments \"$args\": exit status $status, expected 2"
  [ "$(wc -l <"$err")" = 2 ] && [ "$(head -n 1 "$err")" = "qv-install: $refusal" ] &&
    tail -n 1 "$err" | grep -q "^usage: qv-install" || e2e_fail "arguments \"$args\": stderr \"$(cat "$err")\""
  [ -s "$out" ] && e2e_fail "arguments \"$args\" wrote to standard output"
done <<'CASES'
-x|unknown argument -x: give one that the usage below names
--bogus|unknown argument --bogus: give one that the usage below names
install|unknown argument install: give one that the usage below names
--help --version|--help is given with other arguments: give it alone
-h --version|-h is given with other arguments: give it alone
--version extra|--version is given with other arguments: give it alone
--HELP|unknown argument --HELP: give one that the usage below names
''|an empty argument is not one qv-install takes: leave it out
--mounts|--mounts needs a file: give it as --mounts FILE
--mounts=|--mounts needs a file: give it as --mounts FILE
--mounts a.conf --mounts b.conf|--mounts is given twice: give it once
--mounts a.conf extra|unknown argument extra: give one that the usage below names
--help --mounts a.conf|--help is given with other arguments: give it alone
--record a.txt --replay b.txt|--record and --replay are given together: give one of them
CASES

# No terminal on standard input, then none on standard output.
drive="$E2E_TMP/drive"
mkdir -p "$drive"
(cd "$drive" && DOSDRIVE_A="$drive" "$QV_INSTALL" </dev/null >"$out" 2>"$err")
[ $? = 2 ] || e2e_fail "without a terminal the exit status is not 2"
grep -q "terminal" "$err" || e2e_fail "without a terminal the message is \"$(cat "$err")\""

# A working directory on no drive, in a terminal: exit 2 with a message, and
# the terminal was never switched to the installer's screen.
e2e_start "$E2E_TMP" env DOSDRIVE_A="$drive" "$QV_INSTALL"
e2e_wait_exit
[ "$(e2e_exit_status)" = 2 ] || e2e_fail "a setup error: exit status $(e2e_exit_status), expected 2"
e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | grep -q "^qv-install: .*DOSDRIVE_" ||
  e2e_fail "a setup error shows no message that says what to set"
grep -qF $'\e[?1049h' "$E2E_TMP/output" && e2e_fail "a setup error entered the alternate screen"
e2e_expect_terminal_restored
e2e_stop

# Bad drive settings: every problem at once, each naming its variable and
# folder, before any terminal is looked at; nothing is made.
touch "$E2E_TMP/a-file"
mkfifo "$E2E_TMP/a-pipe"
(cd "$drive" && env DOSDRIVE_A="$drive" DOSDRIVE_C=no-such-folder DOSDRIVE_D="$E2E_TMP/a-pipe" DOSDRIVE_E= \
  DOSDRIVE_F="$drive" "$QV_INSTALL" </dev/null >"$out" 2>"$err")
[ $? = 2 ] || e2e_fail "bad drive settings: the exit status is not 2"
for text in "qv-install: DOSDRIVE_C: the folder $drive/no-such-folder does not exist" \
  "qv-install: DOSDRIVE_D: $E2E_TMP/a-pipe is neither a folder nor a disk image" "qv-install: DOSDRIVE_E is empty" \
  "qv-install: DOSDRIVE_A and DOSDRIVE_F name the same folder $drive"; do
  grep -qF -- "$text" "$err" || e2e_fail "bad drive settings: no \"$text\" in \"$(cat "$err")\""
done
[ "$(wc -l <"$err")" = 4 ] || e2e_fail "bad drive settings: \"$(cat "$err")\""
grep -q terminal "$err" && e2e_fail "bad drive settings: the terminal was looked at first"

# --mounts with lines it cannot use: one message naming them, exit 2. A CD
# drive whose image is not there is a drive with its door open.
printf '[autoexec]\nmount c %s\nimgmount d cd.iso -t iso\nmout f %s\nmount e %s -z\n' "$drive" "$drive" "$drive" \
  >"$E2E_TMP/dosbox.conf"
(cd "$drive" && "$QV_INSTALL" --mounts "$E2E_TMP/dosbox.conf" </dev/null >"$out" 2>"$err")
[ $? = 2 ] || e2e_fail "--mounts with bad lines: the exit status is not 2"
grep -qx "  line 4: mout f $drive (mout is not a command: write mount)" "$err" &&
  grep -qx "  line 5: mount e $drive -z (the option -z is not one qv-install can follow)" "$err" &&
  [ "$(grep -c '^qv-install: ' "$err")" = 1 ] || e2e_fail "--mounts with bad lines: \"$(cat "$err")\""
[ -e "$E2E_TMP/data" ] && e2e_fail "a setup error made the default hard disk"

# Files named with --mounts that are no configuration are named as what they
# are, at once (a named pipe once hung the open, /dev/urandom was read
# forever, /dev/zero a gigabyte into memory); the text of a mount line
# reaches the terminal only as text.
mkfifo "$E2E_TMP/pipe.conf"
printf '[autoexec]\nmount c %s\nmount \033]0;owned\007\033[2J /x\n' "$drive" >"$E2E_TMP/escapes.conf"
for case in "$E2E_TMP/pipe.conf|$E2E_TMP/pipe.conf cannot be read (it is a named pipe (FIFO))" \
  "/dev/urandom|/dev/urandom cannot be read (it is a device)" "/dev/zero|/dev/zero cannot be read (it is a device)" \
  "$E2E_TMP/escapes.conf|line 3: mount \x1b]0;owned\x07\x1b[2J /x (\x1b]0;owned\x07\x1b[2J is not a drive letter)"; do
  file=${case%%|*} text=${case#*|}
  (cd "$drive" && timeout 20 "$QV_INSTALL" --mounts "$file" </dev/null >"$out" 2>"$err")
  [ $? = 2 ] && grep -qF -- "$text" "$err" || e2e_fail "--mounts $file: \"$(cat -v "$err")\""
  grep -q $'\e' "$err" && e2e_fail "--mounts $file: an escape sequence reached the terminal"
done
# Nor does the text of a DOSDRIVE_ value, or of an argument.
(cd "$drive" && env DOSDRIVE_C=$'\e[2J\e]0;owned\a' "$QV_INSTALL" $'--\e[31m' </dev/null >"$out" 2>"$err")
grep -qF 'unknown argument --\x1b[31m' "$err" || e2e_fail "an argument with escapes: \"$(cat -v "$err")\""
(cd "$drive" && env DOSDRIVE_C=$'\e[2J\e]0;owned\a' "$QV_INSTALL" </dev/null >"$out" 2>"$err")
grep -qF 'DOSDRIVE_C: the folder '"$drive"'/\x1b[2J\x1b]0;owned\x07 does not exist' "$err" ||
  e2e_fail "a DOSDRIVE_ value with escapes: \"$(cat -v "$err")\""
grep -q $'\e' "$err" && e2e_fail "a DOSDRIVE_ value: an escape sequence reached the terminal"

# No hard disk C: possible: no DOSDRIVE_C, and a home folder that does not
# exist (so no data folder for the default one), or a data folder that cannot
# be made. Told before the screen starts, naming what to set, with exit 2.
(cd "$drive" && env -u XDG_DATA_HOME HOME="$E2E_TMP/no-home" DOSDRIVE_A="$drive" "$QV_INSTALL" \
  </dev/null >"$out" 2>"$err")
[ $? = 2 ] || e2e_fail "no hard disk: the exit status is not 2"
[ "$(cat "$err")" = "qv-install: there is no hard disk C:, as DOSDRIVE_C is not set, and the home folder \
$E2E_TMP/no-home (HOME) does not exist to keep the default one in: set DOSDRIVE_C to a folder, or HOME to a \
folder that exists" ] || e2e_fail "no hard disk: \"$(cat "$err")\""
printf '[autoexec]\nmount a %s\n' "$drive" >"$E2E_TMP/no-c.conf"
(cd "$drive" && env -u XDG_DATA_HOME HOME="$E2E_TMP/no-home" "$QV_INSTALL" --mounts "$E2E_TMP/no-c.conf" \
  </dev/null >"$out" 2>"$err")
[ $? = 2 ] && grep -qF "$E2E_TMP/no-c.conf mounts no C:" "$err" && grep -qF "mount c in the file" "$err" ||
  e2e_fail "no hard disk with --mounts: \"$(cat "$err")\""
e2e_start "$drive" env XDG_DATA_HOME="$E2E_TMP/a-file/data" HOME="$E2E_TMP/no-home" DOSDRIVE_A="$drive" "$QV_INSTALL"
e2e_wait_exit
[ "$(e2e_exit_status)" = 2 ] || e2e_fail "a data folder that cannot be made: exit status $(e2e_exit_status)"
e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | grep -q "^qv-install: .*the folder .* cannot be made.*DOSDRIVE_C.*HOME" ||
  e2e_fail "a data folder that cannot be made: $(e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET")"
grep -qF $'\e[?1049h' "$E2E_TMP/output" && e2e_fail "a data folder that cannot be made entered the alternate screen"
e2e_stop

# A terminal of a type the system does not know: refused the same way.
e2e_start "$drive" env TERM=no-such-terminal DOSDRIVE_A="$drive" "$QV_INSTALL"
e2e_wait_exit
[ "$(e2e_exit_status)" = 2 ] || e2e_fail "an unknown TERM: exit status $(e2e_exit_status), expected 2"
e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | grep -q "^qv-install: .*TERM=no-such-terminal" ||
  e2e_fail "an unknown TERM shows no message that names it"
exit 0
