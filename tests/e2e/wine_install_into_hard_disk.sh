#!/bin/bash
# Under wine: an installation into a partitioned FAT16 image made by sfdisk,
# mkfs.fat and mtools, with the distribution's Windows archives run in
# private copies of the image's directory, replayed with no console: the
# installed files read back by mcopy are those of the same installation
# into a folder, the image's earlier files keep their bytes and fsck.fat
# finds nothing. While one qv-install.exe holds the image, a second is
# refused at start, naming it (the sharing mode).
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$1"
wine_init
QV_BUILD="$1" QV_SOURCE="$2"
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null PATH="$PATH:/usr/sbin:/sbin"
for tool in sfdisk mkfs.fat fsck.fat mcopy; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool" >&2; exit 77; }
done

dist="$E2E_TMP/dist"
"$WINE" "$QV_BUILD/qv-mkdist.exe" --layout single "$(wine_path "$QV_SOURCE/sample/app")" "$(wine_path "$dist")" \
  </dev/null >/dev/null 2>"$E2E_TMP/mkdist.err" || e2e_fail "qv-mkdist.exe failed: $(cat "$E2E_TMP/mkdist.err")"
for key in Enter Enter n Enter c Enter Enter Enter Enter Enter x; do echo "key $key"; done >"$E2E_TMP/answers.txt"

# replay C: the installation from the answers with C: there, no console.
replay() {
  (cd "$dist" && DOSDRIVE_A="$(wine_path "$dist")" DOSDRIVE_C="$(wine_path "$1")" \
    "$WINE" "$QV_INSTALL" --replay "$(wine_path "$E2E_TMP/answers.txt")" </dev/null >"$E2E_TMP/replay.out" \
    2>"$E2E_TMP/replay.err")
}

mkdir -p "$E2E_TMP/c"
replay "$E2E_TMP/c" || e2e_fail "the installation into a folder failed: $(cat "$E2E_TMP/replay.err")"

image="$E2E_TMP/hdd.img"
truncate -s $((65 * 16 * 63 * 512)) "$image"
printf 'label: dos\nstart=63, size=65456, type=6\n' | sfdisk -q "$image" || e2e_fail "sfdisk failed"
mkfs.fat -F 16 --offset 63 "$image" 32728 >/dev/null || e2e_fail "mkfs.fat failed"
dos="$image@@$((63 * 512))"
head -c 54645 /dev/urandom >"$E2E_TMP/COMMAND.COM"
mmd -i "$dos" ::DOS && mcopy -i "$dos" "$E2E_TMP/COMMAND.COM" ::DOS || e2e_fail "mtools could not fill the image"

replay "$image" || e2e_fail "the installation into the image failed ($?): $(cat "$E2E_TMP/replay.err") $(tr -d '\r' <"$E2E_TMP/replay.out" | tail -25)"
tr -d '\r' <"$E2E_TMP/replay.out" | grep -qxF "C:\\QV is \\QV in $(wine_path "$image"), partition 1" ||
  e2e_fail "the last line does not name the image: $(tail -3 "$E2E_TMP/replay.out")"
mkdir -p "$E2E_TMP/out"
mcopy -s -n -i "$dos" ::QV "$E2E_TMP/out" || e2e_fail "mcopy cannot read \\QV"
diff -r "$E2E_TMP/c/QV" "$E2E_TMP/out/QV" >"$E2E_TMP/diff" || e2e_fail "the image holds another installation: $(cat "$E2E_TMP/diff")"
mtype -i "$dos" ::DOS/COMMAND.COM | cmp -s - "$E2E_TMP/COMMAND.COM" || e2e_fail "COMMAND.COM changed"
dd if="$image" of="$E2E_TMP/volume.img" bs=512 skip=63 status=none
fsck.fat -n "$E2E_TMP/volume.img" >"$E2E_TMP/fsck.out" 2>&1 || e2e_fail "fsck.fat finds faults: $(cat "$E2E_TMP/fsck.out")"

# One qv-install.exe waits at its first question with the image as C:; a
# second one is refused.
e2e_start "$dist" env DOSDRIVE_A="$(wine_path "$dist")" DOSDRIVE_C="$(wine_path "$image")" "$WINE" "$QV_INSTALL"
E2E_TIMEOUT=60 e2e_wait_for "Are you using a color monitor"
replay "$image"
status=$?
[ "$status" = 2 ] || e2e_fail "a second qv-install.exe on a held image gave status $status"
tr -d '\r' <"$E2E_TMP/replay.err" |
  grep -qF "the image $(wine_path "$image") (DOSDRIVE_C) of drive C: is in use by another program" ||
  e2e_fail "the refusal does not name the image: $(cat "$E2E_TMP/replay.err")"
e2e_send Escape
exit 0
