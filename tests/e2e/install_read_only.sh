#!/bin/bash
# A distribution on read-only media (every file and folder without write
# permission, as on a CD-ROM) installs exactly as a writable one: from one
# folder and from three diskettes, new and then an upgrade over that
# installation, and an upgrade of version 2 from one folder. Each installed
# tree (names, contents and modes) equals the one a writable distribution
# gives, holds no archive, and its owner may write every file in it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$1" QV_SOURCE="$2"

# A distribution of each layout, and a read-only copy of it.
for layout in single disks; do
  "$QV_BUILD/qv-mkdist" --layout "$layout" "$QV_SOURCE/sample/app" "$E2E_TMP/$layout-rw" >/dev/null ||
    e2e_fail "qv-mkdist failed"
  cp -r "$E2E_TMP/$layout-rw" "$E2E_TMP/$layout-ro"
  chmod -R a-w "$E2E_TMP/$layout-ro"
done

# One installation from distribution $1 (single or disks, -rw or -ro) into
# the hard disk folder $2; $3 is y for an upgrade of C:\QV.
install_from() {
  local dist="$E2E_TMP/$1" start drive_a
  if [ "${1%-*}" = disks ]; then
    start="$dist/DISK1" drive_a="$dist/DISK1:$dist/DISK2:$dist/DISK3"
  else
    start="$dist" drive_a="$dist"
  fi
  e2e_start "$start" env DOSDRIVE_A="$drive_a" DOSDRIVE_C="$2" "$QV_INSTALL"
  inst_opening "$3"
  inst_target
  inst_disks_and_manuals "${1%-*}"
  inst_expect_completion
  e2e_stop
}

# Every entry below a folder with its mode, size and checksum.
tree_of() {
  (cd "$1" && find . -mindepth 1 -printf '%P %M %s\n' | sort &&
    find . -type f -exec md5sum {} + | sort -k 2)
}

# The same installation from the writable and the read-only distribution
# ($1 the layout, $2 the name of the run, $3 y for an upgrade over the tree
# the run named $4 left, or a sample/ folder to start from).
compare_runs() {
  local kind
  for kind in rw ro; do
    local c="$E2E_TMP/c-$2-$kind"
    mkdir -p "$c"
    if [ -n "${4:-}" ] && [ -d "$QV_SOURCE/sample/$4" ]; then
      cp -r "$QV_SOURCE/sample/$4" "$c/QV"
    elif [ -n "${4:-}" ]; then
      cp -a "$E2E_TMP/c-$4-$kind/." "$c/"
    fi
    install_from "$1-$kind" "$c" "$3"
  done
  local rw="$E2E_TMP/c-$2-rw/QV" ro="$E2E_TMP/c-$2-ro/QV"
  [ "$(tree_of "$ro")" = "$(tree_of "$rw")" ] ||
    e2e_fail "$2: the read-only distribution installed another tree:
$(diff <(tree_of "$rw") <(tree_of "$ro"))"
  ls "$ro" | grep -qE '^(QUENVIS[123]|MANUALS)\.EXE$' && e2e_fail "$2: an archive was left in C:\\QV"
  [ -z "$(find "$ro" ! -perm -u+w)" ] || e2e_fail "$2: files the owner may not write: $(find "$ro" ! -perm -u+w)"
  inst_expect_qv_runs "$ro"
}

compare_runs single single-new n
compare_runs single single-again y single-new
compare_runs single single-v2 y old-v2
compare_runs disks disks-new n
compare_runs disks disks-again y disks-new
inst_expect_files "$E2E_TMP/c-single-new-ro/QV" "${INSTALLED_SAMPLE[@]}"
exit 0
