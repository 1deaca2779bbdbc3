#!/bin/bash
# Installations into the hard-disk image an emulator boots, made as users
# make them: a partition table by sfdisk, a FAT12 or FAT16 volume by
# mkfs.fat (or a bare volume), a DOS installation put there by mtools.
# One in a real terminal (row 26 names the image, the last line where the
# installation went); the others, new and upgrades over an earlier version
# put there by mtools, replayed from its answers. Each: the installed files
# read back by mcopy equal those of the same installation into a folder,
# every earlier file keeps its bytes, fsck.fat finds nothing, and the
# emulator reads the result (DIR and TYPE into a folder of its own). An
# image another program holds is refused at start, naming it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null PATH="$PATH:/usr/sbin:/sbin"
for tool in sfdisk mkfs.fat fsck.fat mcopy python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool" >&2; exit 77; }
done

inst_make_dist single
dist="$E2E_TMP/dist"

# hd_make NAME LAYOUT: the image $E2E_TMP/NAME.img (LAYOUT fat16, fat12:
# one partition from track 1 on, of a size the emulator's -size gives;
# bare16, bare12: a bare volume), with a DOS installation on it, its files
# kept in $E2E_TMP/NAME.earlier. Sets HD_DOS (image@@offset for mtools),
# HD_START (the volume's first sector) and HD_CYLINDERS (for partitions).
hd_make() {
  local img="$E2E_TMP/$1.img" kib
  HD_START=0 HD_CYLINDERS=0
  rm -f "$img"
  case "$2" in
    fat16 | fat12)
      HD_START=63
      [ "$2" = fat16 ] && HD_CYLINDERS=65 || HD_CYLINDERS=16
      truncate -s $((HD_CYLINDERS * 16 * 63 * 512)) "$img"
      kib=$(((HD_CYLINDERS * 16 * 63 - 63) / 2))
      printf 'label: dos\nstart=63, size=%d, type=%s\n' $((kib * 2)) "$([ "$2" = fat16 ] && echo 6 || echo 1)" |
        sfdisk -q "$img" || e2e_fail "sfdisk failed"
      mkfs.fat "-F${2#fat}" -n QVHDD --offset 63 "$img" "$kib" >/dev/null || e2e_fail "mkfs.fat failed"
      HD_DOS="$img@@$((63 * 512))"
      ;;
    bare16 | bare12)
      truncate -s "$([ "$2" = bare16 ] && echo 24M || echo 6M)" "$img"
      mkfs.fat "-F${2#bare}" -n QVHDD "$img" >/dev/null || e2e_fail "mkfs.fat failed"
      HD_DOS="$img"
      ;;
  esac
  local earlier="$E2E_TMP/$1.earlier"
  rm -rf "$earlier" && mkdir -p "$earlier/DOS"
  printf '@ECHO OFF\r\nPATH C:\\DOS\r\n' >"$earlier/AUTOEXEC.BAT"
  printf 'FILES=40\r\nBUFFERS=20\r\n' >"$earlier/CONFIG.SYS"
  head -c 54645 /dev/urandom >"$earlier/DOS/COMMAND.COM"
  head -c 3000 /dev/urandom >"$earlier/DOS/Long Name.txt"
  mcopy -i "$HD_DOS" "$earlier/AUTOEXEC.BAT" "$earlier/CONFIG.SYS" :: &&
    mmd -i "$HD_DOS" ::DOS && mcopy -i "$HD_DOS" "$earlier/DOS/COMMAND.COM" "$earlier/DOS/Long Name.txt" ::DOS ||
    e2e_fail "mtools could not fill $img"
}

# hd_volume NAME: the volume alone, for fsck.fat, which reads no partitions.
hd_fsck() {
  local img="$E2E_TMP/$1.img"
  dd if="$img" of="$E2E_TMP/volume.img" bs=512 skip="$HD_START" status=none
  fsck.fat -n "$E2E_TMP/volume.img" >"$E2E_TMP/fsck.out" 2>&1 ||
    e2e_fail "fsck.fat finds faults in $img: $(cat "$E2E_TMP/fsck.out")"
}

# hd_expect NAME REFERENCE: the image's \QV read back by mcopy is the folder
# REFERENCE, file for file and byte for byte; the earlier files are as they
# were; fsck.fat finds nothing.
hd_expect() {
  rm -rf "$E2E_TMP/out" && mkdir "$E2E_TMP/out"
  mcopy -s -n -i "$HD_DOS" ::QV "$E2E_TMP/out" || e2e_fail "mcopy cannot read \\QV of $1"
  diff -r "$2" "$E2E_TMP/out/QV" >"$E2E_TMP/diff" || e2e_fail "$1 holds another installation: $(cat "$E2E_TMP/diff")"
  local f
  for f in AUTOEXEC.BAT CONFIG.SYS DOS/COMMAND.COM "DOS/Long Name.txt"; do
    mtype -i "$HD_DOS" "::$f" | cmp -s - "$E2E_TMP/$1.earlier/$f" || e2e_fail "$f of $1 changed"
  done
  hd_fsck "$1"
}

# hd_emulator NAME: the emulator reads the partitioned image: DIR of \QV
# lists every file, TYPE gives the read-me as installed.
hd_emulator() {
  command -v dosbox >/dev/null || return 0
  local out="$E2E_TMP/dosbox-out"
  rm -rf "$out" && mkdir -p "$out"
  printf '[sdl]\noutput=surface\n[sound]\nnosound=true\n[autoexec]\nmount d "%s"\nimgmount c "%s" -t hdd -size 512,63,16,%d\ndir c:\\qv > d:\\dir.txt\ntype c:\\qv\\qv_read.me > d:\\readme.txt\nexit\n' \
    "$out" "$E2E_TMP/$1.img" "$HD_CYLINDERS" >"$E2E_TMP/dosbox.conf"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$E2E_TMP/dosbox.conf" -noconsole \
    >/dev/null 2>&1
  cmp -s "$out/README.TXT" "$2/QV_READ.ME" || e2e_fail "the emulator's TYPE of QV_READ.ME in $1 differs"
  local name
  for name in "${INSTALLED_SAMPLE[@]}"; do
    local base="${name%%.*}" ext=""
    [ "$base" != "$name" ] && ext="${name#*.}"
    grep -qE "^$base +$ext +[0-9,]+ " "$out/DIR.TXT" || e2e_fail "the emulator's DIR of $1 has no $name: $(cat "$out/DIR.TXT")"
  done
}

# The installation into a folder, in a terminal, recorded: the reference.
mkdir -p "$E2E_TMP/c"
e2e_start "$dist" env DOSDRIVE_A="$dist" DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL" --record "$E2E_TMP/new.answers"
inst_opening n
inst_target
inst_disks_and_manuals
inst_expect_completion
e2e_stop
mv "$E2E_TMP/c/QV" "$E2E_TMP/new-folder"
# An upgrade answers Y to the upgrade question, and C: for the earlier
# version's drive, where a new installation names its target drive.
sed 's/^key n$/key y/' "$E2E_TMP/new.answers" >"$E2E_TMP/upgrade.answers"

# The same into a partitioned FAT16 image, in a terminal.
hd_make fat16 fat16
e2e_start "$dist" env DOSDRIVE_A="$dist" DOSDRIVE_C="$E2E_TMP/fat16.img" "$QV_INSTALL"
inst_opening n
inst_target
e2e_expect_row 26 1 "C: $E2E_TMP/fat16.img"
inst_disks_and_manuals
inst_expect_completion
e2e_wait_for_line "C:\\QV is \\QV in $E2E_TMP/fat16.img, partition 1"
e2e_stop
hd_expect fat16 "$E2E_TMP/new-folder"
hd_emulator fat16 "$E2E_TMP/new-folder"

# replay NAME ANSWERS: an installation from the answers into the image, no
# terminal; it must complete.
replay() {
  (cd "$dist" && DOSDRIVE_A=. DOSDRIVE_C="$E2E_TMP/$1.img" "$QV_INSTALL" --replay "$2" </dev/null \
    >"$E2E_TMP/replay.out" 2>&1) || e2e_fail "the installation into $1 failed: $(tail -5 "$E2E_TMP/replay.out")"
}

hd_make fat12 fat12
replay fat12 "$E2E_TMP/new.answers"
hd_expect fat12 "$E2E_TMP/new-folder"
hd_emulator fat12 "$E2E_TMP/new-folder"
hd_make bare16 bare16
replay bare16 "$E2E_TMP/new.answers"
hd_expect bare16 "$E2E_TMP/new-folder"

# Upgrades over the earlier versions of the sample, put there by mtools;
# the references are the same upgrades of a folder.
for old in old-v2:bare12 old-v3:fat16; do
  version="${old%%:*}" layout="${old#*:}"
  rm -rf "$E2E_TMP/c" && mkdir -p "$E2E_TMP/c" && cp -r "$QV_SOURCE/sample/$version" "$E2E_TMP/c/QV"
  (cd "$dist" && DOSDRIVE_A=. DOSDRIVE_C="$E2E_TMP/c" "$QV_INSTALL" --replay "$E2E_TMP/upgrade.answers" </dev/null \
    >"$E2E_TMP/replay.out" 2>&1) || e2e_fail "the upgrade of a folder failed: $(tail -5 "$E2E_TMP/replay.out")"
  hd_make "up-$version" "$layout"
  mmd -i "$HD_DOS" ::QV && mcopy -i "$HD_DOS" "$QV_SOURCE/sample/$version"/* ::QV || e2e_fail "mtools failed"
  replay "up-$version" "$E2E_TMP/upgrade.answers"
  hd_expect "up-$version" "$E2E_TMP/c/QV"
  for f in CUSTOMER.DBF MYNOTES.TXT; do
    mtype -i "$HD_DOS" "::QV/$f" | cmp -s - "$QV_SOURCE/sample/$version/$f" || e2e_fail "$f of $version changed"
  done
done

# Another program holds the image (an emulator that locks it): refused at
# start, naming it; nothing written.
hd_make held fat16
sum="$(sha256sum "$E2E_TMP/held.img")"
python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, __import__("struct").pack("hhqqi", fcntl.F_WRLCK, 0, 0, 0, 0))
open(sys.argv[2], "w").close()
time.sleep(60)' "$E2E_TMP/held.img" "$E2E_TMP/locked" &
holder=$!
for _ in $(seq 100); do [ -e "$E2E_TMP/locked" ] && break; sleep 0.05; done
(cd "$dist" && DOSDRIVE_A=. DOSDRIVE_C="$E2E_TMP/held.img" "$QV_INSTALL" --replay "$E2E_TMP/new.answers" </dev/null \
  >"$E2E_TMP/held.out" 2>"$E2E_TMP/held.err")
status=$?
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ "$status" = 2 ] || e2e_fail "an image another program holds gave status $status"
grep -qF "qv-install: the image $E2E_TMP/held.img (DOSDRIVE_C) of drive C: is in use by another program" \
  "$E2E_TMP/held.err" || e2e_fail "the refusal does not name the image: $(cat "$E2E_TMP/held.err")"
[ "$(sha256sum "$E2E_TMP/held.img")" = "$sum" ] || e2e_fail "the held image changed"
exit 0
