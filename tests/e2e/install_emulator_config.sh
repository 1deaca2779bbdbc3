#!/bin/bash
# An emulator configuration as a user keeps one: a folder for C:, the three
# diskette images in A:, a CD image in D: and a hard-disk image in E:, the
# emulator's own commands between them. A misspelt mount command is named
# with the command meant, and so is a file that is no disk image; once both
# are mended, the installation runs from the diskettes to C:, the drives it
# does not use being there all the same.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"
for tool in sfdisk mkfs.fat genisoimage; do
  PATH="$PATH:/usr/sbin:/sbin" command -v "$tool" >/dev/null || { echo "SKIP: no $tool" >&2; exit 77; }
done
export PATH="$PATH:/usr/sbin:/sbin"

inst_make_dist images
mkdir -p "$E2E_TMP/c" "$E2E_TMP/cd/GAME"
echo "a game" >"$E2E_TMP/cd/GAME/README.TXT"
genisoimage -quiet -J -R -o "$E2E_TMP/dist/game.iso" "$E2E_TMP/cd" || e2e_fail "genisoimage failed"
truncate -s 17M "$E2E_TMP/dist/hdd.img"
printf 'label: dos\nstart=2048, type=06\n' | sfdisk -q "$E2E_TMP/dist/hdd.img" || e2e_fail "sfdisk failed"
mkfs.fat -F 16 --offset 2048 "$E2E_TMP/dist/hdd.img" $((16 * 1024)) >/dev/null || e2e_fail "mkfs.fat failed"

conf() {
  printf '[sdl]\nfullscreen=false\n[autoexec]\n@echo off\nmount c "%s"\n' "$E2E_TMP/c"
  printf 'imgmount a DISK1.IMG DISK2.IMG DISK3.IMG -t floppy -pr\n'
  printf 'imgmount d %s -t iso -pr\n' "$1"
  printf 'imgmount e hdd.img -t hdd -size 512,63,16,34 -pr\n'
  printf '%s\n' "$2" 'a:'
}

run_setup() {
  (cd "$E2E_TMP" && "$QV_INSTALL" --mounts "$E2E_TMP/dist/dosbox.conf" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err")
}

conf game.iso "mout f $E2E_TMP/c" >"$E2E_TMP/dist/dosbox.conf"
run_setup
[ $? = 2 ] || e2e_fail "a misspelt mount: the exit status is not 2"
grep -qx "  line 9: mout f $E2E_TMP/c (mout is not a command: write mount)" "$E2E_TMP/err" ||
  e2e_fail "a misspelt mount: \"$(cat "$E2E_TMP/err")\""

printf 'PK\003\004 not a CD at all' >"$E2E_TMP/dist/game.zip"
conf game.zip "" >"$E2E_TMP/dist/dosbox.conf"
run_setup
[ $? = 2 ] || e2e_fail "a ZIP for a CD: the exit status is not 2"
grep -qF "dosbox.conf line 7 (imgmount d game.zip -t iso -pr): $E2E_TMP/dist/game.zip is a ZIP archive, not a disk image" \
  "$E2E_TMP/err" || e2e_fail "a ZIP for a CD: \"$(cat "$E2E_TMP/err")\""

conf game.iso "" >"$E2E_TMP/dist/dosbox.conf"
e2e_start "$E2E_TMP" "$QV_INSTALL" --mounts "$E2E_TMP/dist/dosbox.conf"
inst_opening n
inst_target
e2e_expect_row 26 1 "[A: disk 1 of 3]  D: disk 1 of 1  F12 swaps [ ], Shift+F12 or Ctrl+\\ selects"
inst_disks_and_manuals disks
inst_expect_completion
inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
inst_expect_same_as_sample "$E2E_TMP/c/QV"
exit 0
