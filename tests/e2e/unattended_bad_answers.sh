#!/bin/bash
# Answers files that do not fit: garbage lines (each named, nothing run), a
# file that runs out, a key the screen does not take, a key left over at
# the end, a file that cannot be read; each ends with status 2 and a message
# naming the file and the line. A file that ends the run with Escape gets
# the interactive status 3. A recording that cannot make or fill its file
# ends with status 2. Without a terminal, then once in tmux, where
# the terminal must come back whole. A recording whose file cannot be made
# stops before the screen.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/unattended_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist single
dist="$E2E_TMP/dist"

# The keys of a whole new installation with every default: colour, go on,
# not upgrading, A:, C:, \QV, correct, disks 2 and 3, manuals, the banner.
good=("key Enter" "key Enter" "key n" "key Enter" "key c" "key Enter" "key Enter" "key Enter" "key Enter"
  "key Enter" "key x")
write_answers() { printf '%s\n' "$@" >"$E2E_TMP/answers.txt"; }

# The window's text with wrapped lines joined has the text.
expect_on_terminal() {
  e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | grep -qF -- "$1" || e2e_fail "the terminal does not show \"$1\""
}

# expect_refusal case message: status 2, the message on standard error.
expect_refusal() {
  [ "$UNAT_STATUS" = 2 ] || e2e_fail "$1: status $UNAT_STATUS, expected 2"
  grep -qF -- "$2" "$E2E_TMP/replay.err" || e2e_fail "$1: standard error is \"$(cat "$E2E_TMP/replay.err")\", expected \"$2\""
}

# Garbage: every bad line is named, and nothing runs at all.
write_answers "# a comment" "key Enter" "hello" "key Entr" "" "key" $'key \e[2J' "   # indented comment" "key Enter"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c1" "$E2E_TMP/answers.txt"
expect_refusal garbage "qv-install: $E2E_TMP/answers.txt:3: not an answer: \"hello\""
expect_refusal garbage "answers.txt:4: unknown key name \"Entr\""
expect_refusal garbage "answers.txt:6: not an answer: \"key\""
expect_refusal garbage 'answers.txt:7: unknown key name "\x1b[2J"'
[ "$(wc -l <"$E2E_TMP/replay.err")" = 4 ] || e2e_fail "garbage: not one message per bad line: $(cat "$E2E_TMP/replay.err")"
[ -s "$E2E_TMP/replay.out" ] && e2e_fail "garbage: a screen was printed"
[ -z "$(ls -A "$E2E_TMP/c1")" ] || e2e_fail "garbage: C: was written"

# Running out at the target drive question: its screen is printed last.
write_answers "${good[@]:0:4}"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c2" "$E2E_TMP/answers.txt"
expect_refusal "runs out" "answers.txt: the answers end after line 4, but the installer waits for a key (it takes Escape, C to G, c to g)"
tail -n 3 "$E2E_TMP/replay.out" | grep -qF "On which HARD DISK DRIVE will QV be installed" ||
  e2e_fail "runs out: the waiting screen was not printed last"
grep -qF -- "---- screen, no answer left in the file ----" "$E2E_TMP/replay.out" || e2e_fail "runs out: no title for the last screen"

# A key the screen does not take: F1 at the continue question, line 2.
write_answers "key Enter" "key F1" "${good[@]:1}"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c3" "$E2E_TMP/answers.txt"
expect_refusal "unexpected key" "answers.txt:2: key F1 is not one this screen takes (it takes Enter, Escape, N, Y, n, y)"

# A letter the directory name takes, but Left where a Y/N question asks.
write_answers "${good[@]:0:6}" "key Left"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c4" "$E2E_TMP/answers.txt"
expect_refusal "unexpected key" "answers.txt:7: key Left is not one this screen takes"

# A key left over after the end banner: the run completed, the file did not fit it.
write_answers "${good[@]}" "key Enter"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c5" "$E2E_TMP/answers.txt"
expect_refusal "left over" "answers.txt:12: key Enter was never asked for: the installation ended before it"

# A run the file ends on purpose keeps the interactive status: Escape at
# the continue question is the user's choice, 3, with the end banner's key.
write_answers "key Enter" "key Escape" "key x"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c5" "$E2E_TMP/answers.txt"
[ "$UNAT_STATUS" = 3 ] || e2e_fail "Escape: status $UNAT_STATUS, expected 3: $(cat "$E2E_TMP/replay.err")"
[ -s "$E2E_TMP/replay.err" ] && e2e_fail "Escape: standard error is \"$(cat "$E2E_TMP/replay.err")\""
unat_last_screen
grep -qF "Program installation was ** NOT ** successful" "$E2E_TMP/replay.last" &&
  grep -qF -- "--==> END OF INSTALL <==--" "$E2E_TMP/replay.last" ||
  e2e_fail "Escape: the last screen is not the failure line under the end banner: $(cat "$E2E_TMP/replay.last")"

# Files that are no answers files are read only as far as their bounds:
# a line of 1 GB (a sparse file), a file of comments larger than any
# answers file; each is named with the bound, quickly, and nothing runs.
# What is no regular file is named as what it is, at once: a device with
# no end, a named pipe nobody writes to (which once hung the open).
printf 'key Enter\n' >"$E2E_TMP/huge.txt"
truncate -s 1G "$E2E_TMP/huge.txt"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c8" "$E2E_TMP/huge.txt"
expect_refusal "1 GB line" "huge.txt:2: longer than 4096 bytes, more than any line of an answers file holds"
yes '# a comment, again and again' | head -c 17M >"$E2E_TMP/huge.txt"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c8" "$E2E_TMP/huge.txt"
expect_refusal "17 MB file" "huge.txt: larger than 16 MiB, more than any answers file holds"
rm -f "$E2E_TMP/huge.txt"
mkfifo "$E2E_TMP/pipe"
for file in /dev/zero "$E2E_TMP/pipe"; do
  timeout 20 "$QV_INSTALL" --replay "$file" </dev/null >"$E2E_TMP/replay.out" 2>"$E2E_TMP/replay.err"
  UNAT_STATUS=$?
  case $file in
    /dev/zero) expect_refusal "$file" "qv-install: /dev/zero cannot be read (it is a device): name the file" ;;
    *) expect_refusal "$file" "pipe cannot be read (it is a named pipe (FIFO)): name the file" ;;
  esac
done
[ -z "$(ls -A "$E2E_TMP/c8")" ] || e2e_fail "bounds: C: was written"

# A byte-order mark at the start, as some editors write, is skipped.
write_answers "${good[@]}"
printf '\357\273\277' | cat - "$E2E_TMP/answers.txt" >"$E2E_TMP/bom.txt"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c9" "$E2E_TMP/bom.txt"
[ "$UNAT_STATUS" = 0 ] || e2e_fail "byte-order mark: status $UNAT_STATUS: $(cat "$E2E_TMP/replay.err")"

# No file, and a folder.
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c6" "$E2E_TMP/no-such-file"
expect_refusal "missing" "no-such-file cannot be read (No such file or directory): name the file"
unat_replay_plain "$dist" "$dist" "$E2E_TMP/c6" "$E2E_TMP"
expect_refusal "folder" "cannot be read (it is a folder): name the file"

# In a terminal: the mismatch ends the run, the terminal comes back, the
# message is the last thing on it.
write_answers "key Enter" "key F1"
mkdir -p "$E2E_TMP/c7"
e2e_start "$dist" env DOSDRIVE_A="$dist" DOSDRIVE_C="$E2E_TMP/c7" "$QV_INSTALL" --replay "$E2E_TMP/answers.txt"
inst_expect_exit_status 2
expect_on_terminal "answers.txt:2: key F1 is not one this screen takes"

# A recording whose file cannot be made stops before the screen.
e2e_stop
e2e_start "$dist" env DOSDRIVE_A="$dist" DOSDRIVE_C="$E2E_TMP/c7" "$QV_INSTALL" --record "$E2E_TMP/no/such/folder/a.txt"
inst_expect_exit_status 2
expect_on_terminal "a.txt cannot be written (No such file or directory): name a file in a folder you may write"

# A recording into a named pipe that no program reads is refused at once
# (the open once waited for a reader).
e2e_stop
e2e_start "$dist" env DOSDRIVE_A="$dist" DOSDRIVE_C="$E2E_TMP/c7" "$QV_INSTALL" --record "$E2E_TMP/pipe"
inst_expect_exit_status 2
expect_on_terminal "pipe cannot be written (it is a named pipe (FIFO) that no program reads): name a file"

# A recording that cannot be written to the end says so, with the system's
# reason, and ends with status 2 even though the run itself ended normally.
e2e_stop
e2e_start "$dist" env DOSDRIVE_A="$dist" DOSDRIVE_C="$E2E_TMP/c7" "$QV_INSTALL" --record /dev/full
e2e_wait_for "Are you using a color monitor"
e2e_send Escape
e2e_wait_for "Press any key to EXIT"
e2e_send x
inst_expect_exit_status 2
expect_on_terminal "/dev/full is incomplete, as the answers could not all be written (No space left on device): record again"
exit 0
