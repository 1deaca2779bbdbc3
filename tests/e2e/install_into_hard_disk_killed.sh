#!/bin/bash
# An upgrade into a hard-disk image, killed at moments spread over its
# writes to the image: strace stops the installer with SIGKILL as it starts
# its Nth write, so that the write never lands. After each: fsck.fat finds
# nothing but lost clusters and FATs that differ in them, every file of the
# DOS installation on the image and the user's own files of the earlier
# version keep their bytes, and every other file of \QV is whole, as the
# earlier version had it or as the upgrade makes it (or gone). A handful
# of moments here; QV_KILL_MOMENTS=all stops it at every write.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null PATH="$PATH:/usr/sbin:/sbin"
for tool in sfdisk mkfs.fat fsck.fat mcopy strace; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool" >&2; exit 77; }
done
strace -o /dev/null true 2>/dev/null || { echo "SKIP: strace cannot trace here" >&2; exit 77; }

inst_make_dist single
dist="$E2E_TMP/dist"
old="$QV_SOURCE/sample/old-v3"
export TMPDIR="$E2E_TMP/tmp"
mkdir -p "$TMPDIR"

# The answers of an upgrade, every question at its default but the upgrade
# question (Y) and the drives (A:, C:).
{
  for key in Enter Enter y Enter c Enter Enter Enter Enter Enter x; do echo "key $key"; done
} >"$E2E_TMP/upgrade.answers"

# The upgrade of a folder: what each file of \QV becomes.
mkdir -p "$E2E_TMP/c" && cp -r "$old" "$E2E_TMP/c/QV"
(cd "$dist" && DOSDRIVE_A=. DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL" --replay "$E2E_TMP/upgrade.answers" </dev/null \
  >"$E2E_TMP/replay.out" 2>&1) || e2e_fail "the upgrade of a folder failed: $(tail -5 "$E2E_TMP/replay.out")"
upgraded="$E2E_TMP/c/QV"

# The image: a FAT16 partition from track 1 on, a DOS installation and the
# earlier version on it.
start=63
image="$E2E_TMP/start.img"
truncate -s $((65 * 16 * 63 * 512)) "$image"
printf 'label: dos\nstart=63, size=65456, type=6\n' | sfdisk -q "$image" || e2e_fail "sfdisk failed"
mkfs.fat -F 16 --offset "$start" "$image" 32728 >/dev/null || e2e_fail "mkfs.fat failed"
dos="@@$((start * 512))"
mkdir -p "$E2E_TMP/earlier/DOS"
printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' >"$E2E_TMP/earlier/AUTOEXEC.BAT"
head -c 54645 /dev/urandom >"$E2E_TMP/earlier/DOS/COMMAND.COM"
mcopy -i "$image$dos" "$E2E_TMP/earlier/AUTOEXEC.BAT" :: && mmd -i "$image$dos" ::DOS ::QV &&
  mcopy -i "$image$dos" "$E2E_TMP/earlier/DOS/COMMAND.COM" ::DOS && mcopy -i "$image$dos" "$old"/* ::QV ||
  e2e_fail "mtools could not fill the image"

# run N: the upgrade into a fresh copy of the image, killed as it starts
# its Nth write to it (none: it runs to its end).
run() {
  cp "$image" "$E2E_TMP/hdd.img"
  local inject=()
  [ -n "${1:-}" ] && inject=(-e "inject=pwrite64:signal=KILL:when=$1")
  (cd "$dist" && DOSDRIVE_A=. DOSDRIVE_C="$E2E_TMP/hdd.img" \
    strace -o "$E2E_TMP/writes.log" -e trace=pwrite64 "${inject[@]}" "$QV_INSTALL" \
    --replay "$E2E_TMP/upgrade.answers" </dev/null >"$E2E_TMP/run.out" 2>&1) 2>/dev/null
}

# What the image holds after a run stopped at moment $1.
expect_sound() {
  dd if="$E2E_TMP/hdd.img" of="$E2E_TMP/volume.img" bs=512 skip="$start" status=none
  fsck.fat -n "$E2E_TMP/volume.img" >"$E2E_TMP/fsck.out" 2>&1
  local line
  while IFS= read -r line; do
    case "$line" in
      "" | "fsck.fat "* | "$E2E_TMP/volume.img: "* | "Leaving filesystem unchanged." | "FATs differ but appear to be intact." | \
        "  Using first FAT." | "Reclaimed "*" unused cluster"*) ;;
      *) e2e_fail "stopped at write $1, fsck.fat finds: $line ($(cat "$E2E_TMP/fsck.out"))" ;;
    esac
  done <"$E2E_TMP/fsck.out"
  local f dos_image="$E2E_TMP/hdd.img$dos"
  for f in AUTOEXEC.BAT DOS/COMMAND.COM; do
    mtype -i "$dos_image" "::$f" | cmp -s - "$E2E_TMP/earlier/$f" || e2e_fail "stopped at write $1, $f changed"
  done
  for f in CUSTOMER.DBF MYNOTES.TXT; do
    mtype -i "$dos_image" "::QV/$f" | cmp -s - "$old/$f" || e2e_fail "stopped at write $1, the user's $f changed"
  done
  rm -rf "$E2E_TMP/out" && mkdir "$E2E_TMP/out"
  mcopy -s -n -i "$dos_image" ::QV "$E2E_TMP/out" || e2e_fail "stopped at write $1, mcopy cannot read \\QV"
  for f in "$E2E_TMP/out/QV"/*; do
    local name="${f##*/}"
    cmp -s "$f" "$old/$name" || cmp -s "$f" "$upgraded/$name" || e2e_fail "stopped at write $1, $name is neither old nor new"
  done
}

run
writes="$(grep -c '^pwrite64' "$E2E_TMP/writes.log")"
[ "$writes" -gt 10 ] || e2e_fail "the upgrade wrote the image only $writes times"
expect_sound "(none: complete)"
rm -rf "$E2E_TMP/out" && mkdir "$E2E_TMP/out"
mcopy -s -n -i "$E2E_TMP/hdd.img$dos" ::QV "$E2E_TMP/out" && diff -r "$upgraded" "$E2E_TMP/out/QV" >/dev/null ||
  e2e_fail "the complete upgrade differs from the folder's"

if [ "${QV_KILL_MOMENTS:-}" = all ]; then
  moments="$(seq 1 "$writes")"
else
  moments="1 $((writes / 5)) $((2 * writes / 5)) $((3 * writes / 5)) $((4 * writes / 5)) $((writes - 2)) $writes"
fi
count=0
for n in $moments; do
  run "$n"
  expect_sound "$n"
  count=$((count + 1))
done
echo "stopped at $count of $writes writes" >&2
exit 0
