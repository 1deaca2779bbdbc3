#!/bin/bash
# A damaged archive on the distribution (one byte of QUENVIS2.EXE's packed
# data changed): its expansion fails, the installer reports it and the run
# does not end as a successful installation; the damaged file is not left
# behind half written. The shell's last lines say where the partial C:\QV is
# and that choice 2 of the next run's menu installs over it, which the next
# run does.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist single
# The first entry's data starts after its local header, which starts right
# after the stub.
perl -e '
  my ($file, $stub) = @ARGV;
  open my $f, "+<:raw", $file or die; local $/; my $b = <$f>;
  my ($n, $e) = unpack("vv", substr($b, $stub + 26, 4));
  my $at = $stub + 30 + $n + $e + 2;
  substr($b, $at, 1) = chr(ord(substr($b, $at, 1)) ^ 0x5a);
  seek $f, 0, 0; print $f $b;' "$E2E_TMP/dist/QUENVIS2.EXE" "$(stat -c %s "$QV_BUILD/qv-sfx")"
inst_new_from_single
E2E_TIMEOUT=30 e2e_wait_at 23 29 " Press any key to EXIT !! "
inst_expect_title_panel
# What the archive said about the damage stays on the screen, and the report
# follows it.
e2e_expect_row 10 9 "Extracting compressed files from QUENVIS2.EXE (FOXPRO OVL)"
row="$(e2e_screen | grep -n "Unable to expand QUENVIS2.EXE" | cut -d: -f1)"
[ -n "$row" ] && [ "$row" -gt 11 ] || e2e_fail "no report below the archive's output"
e2e_expect_row "$row" 9 "Unable to expand QUENVIS2.EXE"
e2e_expect_row $((row + 1)) 18 " Program installation was ** NOT ** successful "
e2e_expect_colours $((row + 1)) 18 64 "$HIGHLIGHT"
e2e_row $((row - 1)) | grep -qi "damaged\|crc\|error" || e2e_fail "the archive's own error line is not right above the report"
e2e_screen | grep -qF "SUCCESSFULLY installed" && e2e_fail "a failed expansion was reported as success"
e2e_send x
inst_expect_exit_status 1
[ -e "$E2E_TMP/c/QV/FOXPRO1.OVL" ] && e2e_fail "the damaged file was written"
# On the normal screen: where the partial installation is, and what to do.
inst_expect_partial_lines failed "$E2E_TMP/c/QV"
e2e_stop

# The next run, from a sound distribution, does as those lines say: choice 2
# of the menu installs over the partial C:\QV.
rm -rf "$E2E_TMP/dist"
inst_make_dist single
e2e_start "$E2E_TMP/dist" env DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
inst_opening n
inst_target
e2e_wait_for "The directory \QV already exists OR could NOT be created."
e2e_wait_for "Enter your choice ( 1, 2, or 3 )"
e2e_send 2
inst_disks_and_manuals
inst_expect_completion
inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
e2e_wait_for_line "C:\QV is the host folder $E2E_TMP/c/QV"
exit 0
