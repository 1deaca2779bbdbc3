# The answers of a whole installation, step by step, for the tests that
# install the sample application in a real terminal. Sourced after lib.sh
# and e2e_init; QV_BUILD is the build directory.
#
# Colours: the tests answer the colour question with Return (a colour
# monitor), so normal text is grey on blue, ANSI "7 4", and highlighted text
# blue on grey, "4 7".

NORMAL="7 4"
HIGHLIGHT="4 7"

# Builds the sample distribution into $E2E_TMP/dist (disks, single or
# images).
inst_make_dist() {
  "$QV_BUILD/qv-mkdist" --layout "$1" "$QV_SOURCE/sample/app" "$E2E_TMP/dist" >/dev/null ||
    e2e_fail "qv-mkdist failed"
}

# Builds the three diskettes and starts the installer from disk 1 of a
# removable drive A: (its stack given as disk numbers, an empty entry for an
# empty slot: "1:2:3", "1::2:3") with an empty C:.
inst_start_from_disks() {
  inst_make_dist disks
  local stack="" entry first=1
  IFS=: read -r -a entries <<<"$1"
  for entry in "${entries[@]}"; do
    [ $first -eq 1 ] || stack+=":"
    first=0
    [ -n "$entry" ] && stack+="$E2E_TMP/dist/DISK$entry"
  done
  mkdir -p "$E2E_TMP/c"
  e2e_start "$E2E_TMP/dist/DISK1" env DOSDRIVE_A="$stack" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
}

# The title panel of a new installation, rows 3 to 7, columns 25 to 57.
inst_expect_title_panel() {
  e2e_expect_row 4 25 "       QUENNORAL  VISTRAK"
  e2e_expect_row 6 25 "      INSTALLATION PROGRAM"
  e2e_expect_colours 3 25 57 "$HIGHLIGHT"
  e2e_expect_colours 4 25 57 "$HIGHLIGHT"
  e2e_expect_colours 7 25 57 "$HIGHLIGHT"
  e2e_expect_colours 4 24 24 "$NORMAL"
}

# The upgrade warning box, rows 2 to 7, columns 12 to 70.
inst_expect_warning_box() {
  e2e_expect_row 2 12 " ╔═══════════════════════════════════════════════════════╗"
  e2e_expect_row 3 12 " ║                  ****  WARNING  ****                  ║"
  e2e_expect_row 7 12 " ╚═══════════════════════════════════════════════════════╝"
  e2e_expect_colours 2 12 70 "$HIGHLIGHT"
  e2e_expect_colours 5 12 70 "$HIGHLIGHT"
}

# Colour question, continue question (the title panel is checked there), the
# upgrade question answered $1 (y or n), the distribution drive A:.
inst_opening() {
  e2e_wait_for "Are you using a color monitor"
  e2e_send Enter
  e2e_wait_at 17 8 " Continue with the installation of QV  ( Y or N ) [Y] "
  inst_expect_title_panel
  e2e_expect_colours 17 8 62 "$NORMAL"
  e2e_send Enter
  e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
  e2e_send "$1"
  e2e_wait_for "Where is the DISTRIBUTION disk"
  e2e_send Enter
}

# Target drive C:, the directory (default \QV unless $1 gives one),
# confirmation.
inst_target() {
  e2e_wait_for "(C, D, E, F, G)"
  e2e_send c
  e2e_wait_for "Enter a name for the sub-directory"
  # The cursor shows only while the name is read, at the start of the field.
  local row
  row="$(e2e_screen | grep -nF "Enter a name for the sub-directory" | cut -d: -f1)"
  e2e_wait_cursor on "$row" 47
  if [ -n "${1:-}" ]; then e2e_send -l "$1"; fi
  e2e_send Enter
  e2e_wait_for "Are the above selections CORRECT"
  e2e_wait_cursor off
  e2e_send Enter
}

# Waits for the prompt of disk $1 (2 or 3) and checks its rows and colours.
inst_wait_disk_prompt() {
  local row=14 hint=" (If installing FROM hi density disk, hard disk, OR CD; disregard) "
  if [ "$1" = 3 ]; then
    row=17 hint=" (If installing FROM hi density disk, hard disk, OR CD; disregard ) "
  fi
  e2e_wait_at "$row" 9 " PUT DISTRIBUTION DISK # $1 IN DRIVE A: Press any key when ready "
  e2e_wait_at $((row + 1)) 9 "$hint"
  e2e_expect_colours "$row" 9 72 "$HIGHLIGHT"
  e2e_expect_colours "$row" 73 73 "$NORMAL"
  e2e_expect_colours $((row + 1)) 9 $((8 + ${#hint})) "$HIGHLIGHT"
}

# The manuals question, answered with Return (Yes).
inst_manuals() {
  e2e_wait_for "Transfer AND expand the instruction manuals"
  e2e_send Enter
}

# Both disk prompts answered with a key (after F12, which puts the next disk
# in, when $1 is "disks"), then the manuals question.
inst_disks_and_manuals() {
  local disk
  for disk in 2 3; do
    inst_wait_disk_prompt "$disk"
    [ "${1:-}" = disks ] && e2e_send F12
    e2e_send Enter
  done
  inst_manuals
}

# A new installation from the one-folder distribution in $E2E_TMP/dist to
# an empty C:, every question answered with its default, up to and
# including the manuals question.
inst_new_from_single() {
  mkdir -p "$E2E_TMP/c"
  e2e_start "$E2E_TMP/dist" env DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
  inst_opening n
  inst_target
  inst_disks_and_manuals
}

# The completion screen, checked row by row; then the key and exit status 0.
inst_expect_completion() {
  E2E_TIMEOUT=30 e2e_wait_for "Press any key to EXIT"
  e2e_expect_row 5 8 " ╔═════════════════════════════════════════════════════════════╗"
  e2e_expect_row 6 8 " ║   YOUR CONFIG.SYS FILE MUST HAVE THE STATEMENTS: FILES=40   ║"
  e2e_expect_row 7 8 " ║   AND BUFFERS=20.    SEE QV_INSTL.DOC FOR ADDITIONAL INFO   ║"
  e2e_expect_row 8 8 " ╚═════════════════════════════════════════════════════════════╝"
  e2e_expect_row 10 1 "       Quennoral Vistrak was SUCCESSFULLY installed.  When the program is"
  e2e_expect_row 13 1 "       not available, the results are unpredictable."
  e2e_expect_row 17 1 "       to personalize the Quennoral Vistrak program for YOUR own use."
  e2e_expect_row 20 14 " To start Quennoral Vistrak type QV at the DOS prompt"
  e2e_expect_colours 5 8 72 "$HIGHLIGHT"
  e2e_expect_colours 8 8 72 "$HIGHLIGHT"
  e2e_expect_colours 10 8 20 "$NORMAL"
  e2e_expect_colours 20 14 67 "$HIGHLIGHT"
  e2e_send x
  inst_expect_exit_status 0
}

# The shell's last lines after a run that failed ($1: failed) or was ended
# ($1: ended) once C:\QV, the host folder $2, was changed: where the partial
# installation is and what the next run offers for it.
inst_expect_partial_lines() {
  local how="The installation failed"
  [ "$1" = ended ] && how="The installation was ended"
  e2e_wait_for_line "$how before it was complete: C:\\QV holds part of it."
  e2e_wait_for_line "C:\\QV is the host folder $2"
  e2e_wait_for_line "To install over it, run qv-install again with the same answers and choose 2 at"
  e2e_wait_for_line "\"The directory \\QV already exists OR could NOT be created.\""
}

# Waits for the end of the program and checks its exit status.
inst_expect_exit_status() {
  local status
  e2e_wait_exit
  status="$(e2e_exit_status)"
  [ "$status" = "$1" ] || e2e_fail "exit status \"$status\", expected $1"
  e2e_expect_terminal_restored
}

# The folder holds exactly these names (given sorted, one argument each).
inst_expect_files() {
  local dir="$1"; shift
  local want got
  want="$(printf '%s\n' "$@")"
  got="$(LC_ALL=C ls -A "$dir")"
  [ "$got" = "$want" ] || e2e_fail "$dir holds:
$got
expected:
$want"
}

# The installed start command runs on the host and shows its banner.
inst_expect_qv_runs() {
  local banner
  banner="$(cd "$1" && ./QV.BAT </dev/null)" || e2e_fail "QV.BAT did not run"
  [ "${banner%%$'\n'*}" = "Quennoral Vistrak 4.0 (sample edition)" ] ||
    e2e_fail "QV.BAT printed: $banner"
}

# Every file of the sample application in the folder is the application's
# own, byte for byte (a read-me document or a file of an archive's folder).
inst_expect_same_as_sample() {
  local f name source
  for name in "${INSTALLED_SAMPLE[@]}"; do
    f="$1/$name"
    [ -e "$f" ] || continue
    source="$(find "$QV_SOURCE/sample/app" -maxdepth 2 -name "$name" -type f | head -n 1)"
    cmp -s "$source" "$f" || e2e_fail "$f is not the application's $source"
  done
}

# What a new installation of the sample leaves in the target directory: the
# read-me documents and what the four archives hold, no archive.
INSTALLED_SAMPLE=(FOXPRO1.OVL FOXPRO2.OVL FOXPRORT.EXE FOXPRORT.MSG QV.BAT QVCKDOOR.BIN
  QVCONVRT.FXP QVHELP.DBF QVHELP.FPT QVMAIN.FXP QVMANUAL.DOC QVPRINT.DBF QVREPORT.DOC
  QVREPORT.FXP QVSETUP.FXP QVTUTOR.DOC QV_FEATU.DOC QV_FILES.DOC QV_INSTL.DOC QV_INVOI
  QV_LICEN.DOC QV_READ.ME)

# An upgrade of C:\QV, which holds a copy of the earlier version in
# sample/$1, from the one-folder distribution, all defaults; the warning box
# stands over the disk prompts.
inst_upgrade() {
  inst_make_dist single
  mkdir -p "$E2E_TMP/c"
  cp -p -r "$QV_SOURCE/sample/$1" "$E2E_TMP/c/QV"
  e2e_start "$E2E_TMP/dist" env DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
  inst_opening y
  e2e_wait_for "Which DRIVE contains the earlier VERSION of QV"
  inst_target
  inst_wait_disk_prompt 2
  inst_expect_warning_box
  e2e_send Enter
  inst_wait_disk_prompt 3
  e2e_send Enter
  inst_manuals
  inst_expect_completion
  # The user's own files are as they were.
  for f in CUSTOMER.DBF MYNOTES.TXT; do
    cmp -s "$QV_SOURCE/sample/$1/$f" "$E2E_TMP/c/QV/$f" || e2e_fail "$f changed"
  done
  inst_expect_qv_runs "$E2E_TMP/c/QV"
}
