#!/bin/bash
# Installations onto a C: that an emulator's configuration mounts with the
# options users give it, as a user sees them in a real terminal. An upgrade
# through an overlay (mount c base, mount c changes -t overlay) completes:
# the drive then holds the tree an upgrade of a plain folder leaves, every
# write went into the overlay (the archives ran in a private copy of a
# directory that lies partly in each), the folder below did not change,
# and the last line names both folders. A new installation onto a C:
# mounted as a CD-ROM drive, or read-only, meets DOS's refusals on the
# screen, fails, and says that nothing was changed, which is true.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist single

# Waits until the text is no longer on the screen.
wait_gone() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while e2e_screen | grep -qF -- "$1"; do
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "waited ${E2E_TIMEOUT}s for \"$1\" to go"
    sleep 0.05
  done
}

# Every file below a folder with its checksum.
sums() { (cd "$1" && find . -type f -exec md5sum {} + | LC_ALL=C sort -k 2); }

# An upgrade of C:\QV through the mount file $1, all defaults.
upgrade_with() {
  e2e_start "$E2E_TMP/dist" "$QV_INSTALL" --mounts "$1"
  inst_opening y
  e2e_wait_for "Which DRIVE contains the earlier VERSION of QV"
  inst_target
  inst_disks_and_manuals
  inst_expect_completion
}

# The reference: an upgrade of the earlier version in a plain folder.
mkdir -p "$E2E_TMP/plain"
cp -p -r "$QV_SOURCE/sample/old-v3" "$E2E_TMP/plain/QV"
printf '[autoexec]\nmount a "%s"\nmount c "%s"\n' "$E2E_TMP/dist" "$E2E_TMP/plain" >"$E2E_TMP/plain.conf"
upgrade_with "$E2E_TMP/plain.conf"
e2e_stop

# The same through an overlay.
mkdir -p "$E2E_TMP/base" "$E2E_TMP/changes"
cp -p -r "$QV_SOURCE/sample/old-v3" "$E2E_TMP/base/QV"
before="$(sums "$E2E_TMP/base")"
printf '[autoexec]\nmount a "%s"\nmount c "%s"\nmount c "%s" -t overlay\n' "$E2E_TMP/dist" "$E2E_TMP/base" \
  "$E2E_TMP/changes" >"$E2E_TMP/overlay.conf"
upgrade_with "$E2E_TMP/overlay.conf"
e2e_wait_for_line "C:\\QV is the host folder $E2E_TMP/changes/QV over $E2E_TMP/base/QV"
[ "$(sums "$E2E_TMP/base")" = "$before" ] || e2e_fail "the folder below the overlay changed"
# The drive as the emulator shows it: the folder, less what the overlay
# marks as deleted, with the overlay's files over it.
mkdir -p "$E2E_TMP/shown"
cp -p -r "$E2E_TMP/base/QV" "$E2E_TMP/shown/QV"
for mark in "$E2E_TMP/changes/QV"/DBOVERLAY_DEL_*; do
  [ -e "$mark" ] || continue
  rm -f "$E2E_TMP/shown/QV/${mark##*/DBOVERLAY_DEL_}"
done
find "$E2E_TMP/changes/QV" -maxdepth 1 -type f ! -name 'DBOVERLAY_*' -exec cp -p {} "$E2E_TMP/shown/QV/" \;
[ "$(sums "$E2E_TMP/shown")" = "$(sums "$E2E_TMP/plain")" ] ||
  e2e_fail "the overlaid drive holds another tree than the plain upgrade:
$(diff <(sums "$E2E_TMP/plain") <(sums "$E2E_TMP/shown"))"
inst_expect_qv_runs "$E2E_TMP/shown/QV"
e2e_stop

# A new installation onto a C: that takes no writes ($1: the mount line's
# options), in a 256-colour terminal and under TERM=screen.
no_writes() {
  rm -rf "$E2E_TMP/c"
  mkdir -p "$E2E_TMP/c"
  printf '[autoexec]\nmount a "%s"\nmount c "%s" %s\n' "$E2E_TMP/dist" "$E2E_TMP/c" "$1" >"$E2E_TMP/c.conf"
  e2e_start "$E2E_TMP/dist" env TERM="$2" "$QV_INSTALL" --mounts "$E2E_TMP/c.conf"
  inst_opening n
  inst_target
  # The directory can be neither made nor entered: the menu, twice.
  e2e_wait_for "The directory \\QV already exists OR could NOT be created."
  e2e_wait_for "Enter your choice ( 1, 2, or 3 )"
  e2e_send 2
  wait_gone "already exists OR could NOT be created"
  e2e_wait_for "Enter your choice ( 1, 2, or 3 )"
  e2e_send 2
  e2e_wait_for "Path not found"
  inst_disks_and_manuals
  E2E_TIMEOUT=30 e2e_wait_for "Press any key to EXIT"
  e2e_expect_row 12 1 "        Unable to locate QUENVIS3.EXE in C:\\QV"
  e2e_expect_row 16 1 "                  Program installation was ** NOT ** successful"
  e2e_send x
  inst_expect_exit_status 1
  e2e_wait_for_line "The installation failed before anything was changed: C: takes no writes."
  [ -z "$(ls -A "$E2E_TMP/c")" ] || e2e_fail "C: ($1) holds $(ls -A "$E2E_TMP/c")"
  e2e_stop
}

no_writes "-t cdrom" screen
no_writes "-ro" tmux-256color
exit 0
