#!/bin/bash
# A damaged archive on the distribution (one byte of QUENVIS2.EXE's packed
# data changed): its expansion fails, the installer reports it and the run
# does not end as a successful installation; the damaged file is not left
# behind half written.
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
mkdir -p "$E2E_TMP/c"
e2e_start "$E2E_TMP/dist" env DOSDRIVE_A="$E2E_TMP/dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"

inst_opening n
inst_target
inst_wait_disk_prompt 2
e2e_send Enter
inst_wait_disk_prompt 3
e2e_send Enter
inst_manuals
E2E_TIMEOUT=30 e2e_wait_for "Program installation was ** NOT ** successful"
e2e_wait_for "Press any key to EXIT"
e2e_screen | grep -qF "SUCCESSFULLY installed" && e2e_fail "a failed expansion was reported as success"
e2e_send x
inst_expect_exit_status 1
[ -e "$E2E_TMP/c/QV/FOXPRO1.OVL" ] && e2e_fail "the damaged file was written"
exit 0
