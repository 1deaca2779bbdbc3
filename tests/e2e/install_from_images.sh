#!/bin/bash
# A new installation from the three diskette images that qv-mkdist writes,
# in a removable drive A: (DOSDRIVE_A names the images; the installer is
# started beside them, on no drive, so it starts on A:). mtools reads the
# images back; the installed tree holds exactly the application's files;
# the images are not changed, not even their times.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

inst_make_dist images
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
for n in 1 2 3; do
  mdir -b -i "$E2E_TMP/dist/DISK$n.IMG" :: >"$E2E_TMP/mdir$n" || e2e_fail "mtools cannot read DISK$n.IMG"
done
[ "$(cat "$E2E_TMP/mdir1" "$E2E_TMP/mdir2" "$E2E_TMP/mdir3" | LC_ALL=C sort | tr '\n' ' ')" = \
  "::/MANUALS.EXE ::/QUENVIS1.EXE ::/QUENVIS2.EXE ::/QUENVIS3.EXE ::/QV_FEATU.DOC ::/QV_FILES.DOC ::/QV_INVOI ::/QV_LICEN.DOC ::/QV_READ.ME " ] ||
  e2e_fail "the images hold: $(cat "$E2E_TMP"/mdir?)"
# The emulator, where it is installed, reads each image as mtools does:
# DIR lists its files, COPY gives their bytes.
if command -v dosbox >/dev/null; then
  for n in 1 2 3; do
    mkdir -p "$E2E_TMP/emu$n" "$E2E_TMP/mt$n"
    (cd "$E2E_TMP/mt$n" && mcopy -n -i "$E2E_TMP/dist/DISK$n.IMG" '::*' .) || e2e_fail "mcopy of DISK$n.IMG"
    printf '[autoexec]\nmount c "%s"\nimgmount a "%s" -t floppy\na:\ndir >c:\\dir.txt\ncopy *.* c:\\\nexit\n' \
      "$E2E_TMP/emu$n" "$E2E_TMP/dist/DISK$n.IMG" >"$E2E_TMP/emu$n.conf"
    (cd "$E2E_TMP" && HOME="$E2E_TMP" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 \
      dosbox -conf "$E2E_TMP/emu$n.conf" -noconsole >/dev/null 2>&1)
    for f in "$E2E_TMP/mt$n"/*; do
      grep -q "^$(basename "$f" | sed 's/\..*//') " "$E2E_TMP/emu$n/DIR.TXT" ||
        e2e_fail "the emulator's DIR of DISK$n.IMG: $(cat "$E2E_TMP/emu$n/DIR.TXT")"
      cmp -s "$f" "$E2E_TMP/emu$n/$(basename "$f")" || e2e_fail "the emulator's copy of $(basename "$f") differs"
    done
  done
fi

# The bytes, then the times: the access times set well before the
# modification, so that any plain read would move them.
sums="$(sha256sum "$E2E_TMP"/dist/DISK?.IMG)"
touch -a -d "2020-01-01" "$E2E_TMP"/dist/DISK?.IMG
times="$(stat -c '%n %s %X %Y' "$E2E_TMP"/dist/DISK?.IMG)"

mkdir -p "$E2E_TMP/c"
e2e_start "$E2E_TMP/dist" env DOSDRIVE_A=DISK1.IMG:DISK2.IMG:DISK3.IMG DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL"
inst_opening n
inst_target
e2e_expect_row 26 1 "A: disk 1 of 3 (F12 swaps)"
inst_disks_and_manuals disks
inst_expect_completion

inst_expect_files "$E2E_TMP/c/QV" "${INSTALLED_SAMPLE[@]}"
inst_expect_same_as_sample "$E2E_TMP/c/QV"
inst_expect_qv_runs "$E2E_TMP/c/QV"
[ "$(stat -c '%n %s %X %Y' "$E2E_TMP"/dist/DISK?.IMG)" = "$times" ] ||
  e2e_fail "the images' times changed: $(stat -c '%n %s %X %Y' "$E2E_TMP"/dist/DISK?.IMG)"
[ "$(sha256sum "$E2E_TMP"/dist/DISK?.IMG)" = "$sums" ] || e2e_fail "the images changed"
exit 0
