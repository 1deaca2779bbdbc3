#!/bin/bash
# Installations from a CD kept as a CUE sheet and its BIN, the way rippers
# keep CDs: the CD image qv-mkdist writes (--layout iso), its sectors
# written out as the raw sectors of a data track (qv_test_raw_cd), a sheet
# that names the BIN in lower case and a music track after the data. Once
# with the sheet in DOSDRIVE_D under TERM=screen (MODE1/2352), once through
# an emulator's configuration (mount d QV.CUE -t cdrom, MODE2/2352) in a
# 256-colour terminal. Each installed tree is the folder installation's,
# byte for byte and mode for mode; neither the sheet nor the BIN changes.
# bchunk, where it is installed, turns the BIN back into the very ISO image.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"
RAW_CD="$QV_BUILD/tests/qv_test_raw_cd"
[ -x "$RAW_CD" ] || e2e_fail "no $RAW_CD"

inst_make_dist single
inst_new_from_single
inst_expect_completion
mv "$E2E_TMP/c" "$E2E_TMP/from-folder"
e2e_stop

mkdir -p "$E2E_TMP/iso" "$E2E_TMP/cd"
"$QV_BUILD/qv-mkdist" --layout iso "$QV_SOURCE/sample/app" "$E2E_TMP/iso" >/dev/null ||
  e2e_fail "qv-mkdist --layout iso failed"

# The BIN and its sheet for a data track of `mode`; bchunk's ISO of them
# must be the image they were made of.
make_cd() {
  "$RAW_CD" "$E2E_TMP/iso/QV.ISO" "$E2E_TMP/cd/QV.BIN" "$1" || e2e_fail "qv_test_raw_cd $1 failed"
  printf 'REM made for the test\r\nFILE "qv.bin" BINARY\r\n  TRACK 01 %s\r\n    INDEX 01 00:00:00\r\n' "$1" \
    >"$E2E_TMP/cd/QV.CUE"
  printf 'FILE "music.wav" WAVE\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n' >>"$E2E_TMP/cd/QV.CUE"
  if command -v bchunk >/dev/null; then
    printf 'FILE "QV.BIN" BINARY\n  TRACK 01 %s\n    INDEX 01 00:00:00\n' "$1" >"$E2E_TMP/bchunk.cue"
    (cd "$E2E_TMP" && bchunk cd/QV.BIN bchunk.cue back >/dev/null) || e2e_fail "bchunk failed on $1"
    cmp -s "$E2E_TMP/back01.iso" "$E2E_TMP/iso/QV.ISO" || e2e_fail "bchunk's ISO of the $1 BIN is another image"
    rm -f "$E2E_TMP/back01.iso" "$E2E_TMP/bchunk.cue"
  fi
  touch -a -d "2020-01-01" "$E2E_TMP/cd/QV.BIN" "$E2E_TMP/cd/QV.CUE"
  before="$(cd "$E2E_TMP/cd" && sha256sum QV.BIN QV.CUE && stat -c '%X %Y' QV.BIN QV.CUE)"
}

# The opening screens, up to the distribution drive.
opening() {
  e2e_wait_for "Are you using a color monitor"
  e2e_send Enter
  e2e_wait_at 17 8 " Continue with the installation of QV  ( Y or N ) [Y] "
  inst_expect_title_panel
  e2e_send Enter
  e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
  e2e_send n
}

# From the distribution drive on: D:, the target, both disk prompts for
# drive D: answered with a key, the manuals, the completion screen.
from_cd() {
  e2e_wait_for "Where is the DISTRIBUTION disk"
  e2e_send d
  inst_target
  for disk in 2 3; do
    e2e_wait_for " PUT DISTRIBUTION DISK # $disk IN DRIVE D: Press any key when ready"
    e2e_send Enter
  done
  inst_manuals
  inst_expect_completion
}

same_as_folder() {
  diff -r "$E2E_TMP/from-folder" "$E2E_TMP/c" >"$E2E_TMP/diff" || e2e_fail "the tree differs: $(cat "$E2E_TMP/diff")"
  [ "$(cd "$E2E_TMP/from-folder" && find . -printf '%p %m\n' | sort)" = \
    "$(cd "$E2E_TMP/c" && find . -printf '%p %m\n' | sort)" ] || e2e_fail "the modes differ from the folder's"
  [ "$(cd "$E2E_TMP/cd" && sha256sum QV.BIN QV.CUE && stat -c '%X %Y' QV.BIN QV.CUE)" = "$before" ] ||
    e2e_fail "the BIN or its sheet changed, or was read with its times"
}

make_cd MODE1/2352
mkdir -p "$E2E_TMP/c"
e2e_start "$E2E_TMP/c" env TERM=screen DOSDRIVE_C="$E2E_TMP/c" DOSDRIVE_D="$E2E_TMP/cd/QV.CUE" "$QV_INSTALL"
opening
e2e_expect_row 26 1 "D: disk 1 of 1 (F12 swaps)"
from_cd
same_as_folder
inst_expect_qv_runs "$E2E_TMP/c/QV"
e2e_stop

make_cd MODE2/2352
rm -rf "$E2E_TMP/c"
mkdir -p "$E2E_TMP/c"
printf '[autoexec]\nmount c "%s"\nmount d QV.CUE -t cdrom -pr\nc:\n' "$E2E_TMP/c" >"$E2E_TMP/cd/dosbox.conf"
e2e_start "$E2E_TMP/c" "$QV_INSTALL" --mounts "$E2E_TMP/cd/dosbox.conf"
opening
from_cd
same_as_folder
exit 0
