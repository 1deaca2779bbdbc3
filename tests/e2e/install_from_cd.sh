#!/bin/bash
# Installations from the CD image qv-mkdist writes (--layout iso): a new one
# with the image in DOSDRIVE_D under TERM=screen, and an upgrade of a
# version 2 through the emulator's line qv-mkdist writes beside the image
# (imgmount d QV.ISO -t iso), in a 256-colour terminal. The CD holds the
# one-folder layout: both disk prompts name its drive and take a key. Each
# installed tree is the one the same distribution gives from a folder, byte
# for byte and mode for mode, and the image is neither changed nor touched.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

# The trees the same distribution gives from a folder, new and upgraded.
inst_make_dist single
inst_new_from_single
inst_expect_completion
mv "$E2E_TMP/c" "$E2E_TMP/new-from-folder"
e2e_stop
rm -rf "$E2E_TMP/dist"
inst_upgrade old-v2
mv "$E2E_TMP/c" "$E2E_TMP/upgrade-from-folder"
e2e_stop

mkdir -p "$E2E_TMP/cd"
"$QV_BUILD/qv-mkdist" --layout iso --mounts-snippet "$E2E_TMP/cd/qv.conf" "$QV_SOURCE/sample/app" "$E2E_TMP/cd" \
  >/dev/null || e2e_fail "qv-mkdist --layout iso failed"
iso="$E2E_TMP/cd/QV.ISO"
touch -a -d "2020-01-01" "$iso"
before="$(sha256sum "$iso") $(stat -c '%X %Y' "$iso")"

# From the distribution drive on: D:, the target, both disk prompts for
# drive D: answered with a key (the warning box above them in an upgrade),
# the manuals, the completion screen.
from_cd() {
  e2e_wait_for "Where is the DISTRIBUTION disk"
  e2e_send d
  if [ "$1" = upgrade ]; then e2e_wait_for "Which DRIVE contains the earlier VERSION of QV"; fi
  inst_target
  for disk in 2 3; do
    e2e_wait_for " PUT DISTRIBUTION DISK # $disk IN DRIVE D: Press any key when ready"
    if [ "$1" = upgrade ] && [ "$disk" = 2 ]; then inst_expect_warning_box; fi
    e2e_send Enter
  done
  inst_manuals
  inst_expect_completion
}

same_trees() {
  diff -r "$1" "$2" >"$E2E_TMP/diff" || e2e_fail "$2 differs from $1: $(cat "$E2E_TMP/diff")"
  [ "$(cd "$1" && find . -printf '%p %m\n' | sort)" = "$(cd "$2" && find . -printf '%p %m\n' | sort)" ] ||
    e2e_fail "the modes in $2 differ from those in $1"
}

# New, with the CD in DOSDRIVE_D and the installer started on C:.
mkdir -p "$E2E_TMP/c"
e2e_start "$E2E_TMP/c" env TERM=screen DOSDRIVE_C="$E2E_TMP/c" DOSDRIVE_D="$iso" "$QV_INSTALL"
e2e_wait_for "Are you using a color monitor"
e2e_send Enter
e2e_wait_at 17 8 " Continue with the installation of QV  ( Y or N ) [Y] "
inst_expect_title_panel
e2e_send Enter
e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
e2e_send n
from_cd new
inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
same_trees "$E2E_TMP/new-from-folder" "$E2E_TMP/c"
inst_expect_qv_runs "$E2E_TMP/c/QV"
e2e_stop

# The upgrade, with the drives of an emulator's configuration: the line
# qv-mkdist wrote, and C: holding version 2 with the user's own files.
grep -qx "imgmount d QV.ISO -t iso" "$E2E_TMP/cd/qv.conf" || e2e_fail "the snippet holds: $(cat "$E2E_TMP/cd/qv.conf")"
rm -rf "$E2E_TMP/c"
mkdir -p "$E2E_TMP/c"
cp -p -r "$QV_SOURCE/sample/old-v2" "$E2E_TMP/c/QV"
{ cat "$E2E_TMP/cd/qv.conf"; printf 'mount c "%s"\nc:\n' "$E2E_TMP/c"; } >"$E2E_TMP/cd/dosbox.conf"
e2e_start "$E2E_TMP/cd" "$QV_INSTALL" --mounts "$E2E_TMP/cd/dosbox.conf"
e2e_wait_for "Are you using a color monitor"
e2e_send Enter
e2e_wait_for "Continue with the installation of QV"
e2e_send Enter
e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
e2e_send y
from_cd upgrade
same_trees "$E2E_TMP/upgrade-from-folder" "$E2E_TMP/c"
inst_expect_qv_runs "$E2E_TMP/c/QV"

[ "$(sha256sum "$iso") $(stat -c '%X %Y' "$iso")" = "$before" ] || e2e_fail "the CD image changed or was read with its times"
exit 0
