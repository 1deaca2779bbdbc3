#!/bin/bash
# A new installation from a hard-disk image, as an emulator user keeps one:
# a partition table written by sfdisk, a FAT16 volume by mkfs.fat, the
# one-folder distribution copied in by mtools (image@@offset). The image is
# the fixed drive D: of an emulator configuration (imgmount d ... -t hdd,
# with the -size the emulator wants); the installer, started beside it on no
# drive, starts on D:. The installed tree is the one the same distribution
# gives from a folder, byte for byte, and the image is not changed.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"
for tool in sfdisk mkfs.fat mcopy; do
  PATH="$PATH:/usr/sbin:/sbin" command -v "$tool" >/dev/null || { echo "SKIP: no $tool" >&2; exit 77; }
done
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null PATH="$PATH:/usr/sbin:/sbin"

inst_make_dist single
hdd="$E2E_TMP/hdd/qv-hdd.img"
mkdir -p "$E2E_TMP/hdd"
truncate -s 33M "$hdd"
printf 'label: dos\nstart=2048, type=06\n' | sfdisk -q "$hdd" || e2e_fail "sfdisk failed"
mkfs.fat -F 16 -n QVHDD --offset 2048 "$hdd" $((32 * 1024)) >/dev/null || e2e_fail "mkfs.fat failed"
mcopy -i "$hdd@@1M" "$E2E_TMP"/dist/* :: || e2e_fail "mcopy failed"
sum="$(sha256sum "$hdd")"

# The same distribution from a folder: the tree to compare with.
inst_new_from_single
inst_expect_completion
mv "$E2E_TMP/c" "$E2E_TMP/from-folder"
e2e_stop

mkdir -p "$E2E_TMP/c"
printf '[autoexec]\nmount c "%s"\nimgmount d qv-hdd.img -t hdd -size 512,63,16,66 -pr\nd:\n' "$E2E_TMP/c" \
  >"$E2E_TMP/hdd/dosbox.conf"
e2e_start "$E2E_TMP" "$QV_INSTALL" --mounts "$E2E_TMP/hdd/dosbox.conf"
e2e_wait_for "Are you using a color monitor"
e2e_send Enter
e2e_wait_at 17 8 " Continue with the installation of QV  ( Y or N ) [Y] "
e2e_send Enter
e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
e2e_send n
e2e_wait_for "Where is the DISTRIBUTION disk"
e2e_send d
# A fixed drive: row 26 names no disk to change, only the image it is.
e2e_expect_row 26 1 "D: $E2E_TMP/hdd/qv-hdd.img"
inst_target
for disk in 2 3; do
  e2e_wait_for " PUT DISTRIBUTION DISK # $disk IN DRIVE D: Press any key when ready"
  e2e_send Enter
done
inst_manuals
inst_expect_completion

inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
diff -r "$E2E_TMP/from-folder" "$E2E_TMP/c" >"$E2E_TMP/diff" || e2e_fail "the trees differ: $(cat "$E2E_TMP/diff")"
[ "$(cd "$E2E_TMP/from-folder" && find . -printf '%p %m\n' | sort)" = "$(cd "$E2E_TMP/c" && find . -printf '%p %m\n' | sort)" ] ||
  e2e_fail "the modes of the trees differ"
inst_expect_qv_runs "$E2E_TMP/c/QV"
[ "$(sha256sum "$hdd")" = "$sum" ] || e2e_fail "the hard-disk image changed"
exit 0
