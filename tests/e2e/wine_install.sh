#!/bin/bash
# Whole installations with the Windows programs under wine, keys typed as a
# user types them: the sample distribution built by qv-mkdist.exe with the
# Windows stub (the same bytes as the Linux qv-mkdist makes with it), a new
# installation from one folder, from three diskettes with F12 and from the
# CD image qv-mkdist.exe writes (in a CD-ROM drive D:), an upgrade of
# version 2, the same from a read-only distribution; each installed tree
# (names, sizes, contents, read-only bits) equals the Linux build's run.
# Then the exit statuses 0, 1 (a damaged archive), 2 and 3, and the last
# lines after each run: where C:\QV is, where the partial one is and what
# the next run offers for it, and that Escape changed nothing.
#
#   wine_install.sh WINDOWS-BUILD SOURCE     (the Linux build: SOURCE/build or QV_LINUX_BUILD)
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$1"
wine_init
QV_SOURCE="$(cd "$2" && pwd)"
WINDOWS="$(cd "$1" && pwd)"
LINUX="${QV_LINUX_BUILD:-$QV_SOURCE/build}"
for program in "$LINUX/qv-install" "$LINUX/qv-mkdist"; do
  if [ ! -x "$program" ]; then
    echo "SKIP: no Linux build at $LINUX to compare with" >&2
    exit 77
  fi
done
E2E_TIMEOUT=60

# Two distributions hold the same files, and their archives the same
# entries (names, sizes, CRCs, methods). Windows keeps no execute bit: there
# qv-mkdist records one for what the name says is a program (.EXE, .BAT,
# .COM), where Linux goes by the file's mode, so the archives' bytes may
# differ in that bit alone.
same_distribution() {
  local f rel
  [ "$(cd "$1" && find . -printf '%P %y\n' | LC_ALL=C sort)" = "$(cd "$2" && find . -printf '%P %y\n' | LC_ALL=C sort)" ] ||
    return 1
  while IFS= read -r rel; do
    f="$1/$rel"
    case "$rel" in
      *.EXE) [ "$(unzip -v "$f" 2>/dev/null | tail -n +2)" = "$(unzip -v "$2/$rel" 2>/dev/null | tail -n +2)" ] || return 1 ;;
      *) cmp -s "$f" "$2/$rel" || return 1 ;;
    esac
  done < <(cd "$1" && find . -type f -printf '%P\n')
}

# The distributions: qv-mkdist.exe under wine, checked against the Linux
# builder with the Windows stub; and the Linux ones for the Linux runs.
for layout in single disks; do
  (cd "$QV_SOURCE" && "$WINE" "$WINDOWS/qv-mkdist.exe" --layout "$layout" sample\\app \
    "$(wine_path "$E2E_TMP/win-$layout")" >"$E2E_TMP/mkdist.out" 2>&1) ||
    e2e_fail "qv-mkdist.exe failed: $(cat "$E2E_TMP/mkdist.out")"
  "$LINUX/qv-mkdist" --stub "$WINDOWS/qv-sfx.exe" --layout "$layout" "$QV_SOURCE/sample/app" \
    "$E2E_TMP/cross-$layout" >/dev/null || e2e_fail "qv-mkdist --stub qv-sfx.exe failed"
  same_distribution "$E2E_TMP/win-$layout" "$E2E_TMP/cross-$layout" ||
    e2e_fail "qv-mkdist.exe and qv-mkdist --stub qv-sfx.exe made different $layout distributions"
  "$LINUX/qv-mkdist" --layout "$layout" "$QV_SOURCE/sample/app" "$E2E_TMP/linux-$layout" >/dev/null ||
    e2e_fail "qv-mkdist failed"
done
# The CD images hold the same files as the Linux builder's with the
# Windows stub.
(cd "$QV_SOURCE" && "$WINE" "$WINDOWS/qv-mkdist.exe" --layout iso sample\\app "$(wine_path "$E2E_TMP/win-cd")" \
  >"$E2E_TMP/mkdist.out" 2>&1) || e2e_fail "qv-mkdist.exe --layout iso failed: $(cat "$E2E_TMP/mkdist.out")"
"$LINUX/qv-mkdist" --stub "$WINDOWS/qv-sfx.exe" --layout iso "$QV_SOURCE/sample/app" "$E2E_TMP/cross-cd" >/dev/null ||
  e2e_fail "qv-mkdist --stub qv-sfx.exe --layout iso failed"
"$LINUX/qv-mkdist" --layout iso "$QV_SOURCE/sample/app" "$E2E_TMP/linux-cd" >/dev/null || e2e_fail "qv-mkdist failed"
if command -v xorriso >/dev/null; then
  for cd in win-cd cross-cd; do
    xorriso -osirrox on -indev "$E2E_TMP/$cd/QV.ISO" -extract / "$E2E_TMP/$cd-files" >/dev/null 2>&1 ||
      e2e_fail "xorriso cannot read $cd/QV.ISO"
  done
  same_distribution "$E2E_TMP/win-cd-files" "$E2E_TMP/cross-cd-files" ||
    e2e_fail "qv-mkdist.exe and qv-mkdist --stub qv-sfx.exe made different CD images"
fi
cp -r "$E2E_TMP/win-single" "$E2E_TMP/win-single-ro"
chmod -R a-w "$E2E_TMP/win-single-ro"

# Every entry below a folder: its type and size, its checksum, and whether
# it is read-only (the only mode bit Windows has).
tree_of() {
  (cd "$1" && find . -mindepth 1 -printf '%P %y %s\n' | LC_ALL=C sort &&
    find . -type f ! -perm -u+w -printf '%P read-only\n' | LC_ALL=C sort &&
    find . -type f -exec md5sum {} + | LC_ALL=C sort -k 2)
}

# wine draws the console into the terminal in a palette of its own (a blank
# has no colour of its own there): the colours of the Windows runs are those
# the console's read-back test checks, and the text is checked here.
eval "linux_$(declare -f e2e_expect_colours)"
e2e_expect_colours() { [ "${IN_WINE:-0}" = 1 ] || linux_e2e_expect_colours "$@"; }

# One installation: $1 linux or win, $2 the distribution (single, disks,
# single-ro, or cd: its CD image in drive D:, started on C:), $3 the hard
# disk folder, $4 y for an upgrade of C:\QV.
install_with() {
  local dist="$E2E_TMP/$1-$2" start stack
  mkdir -p "$3"
  if [ "${2%-ro}" = disks ]; then start="$dist/DISK1"; else start="$dist"; fi
  if [ "$2" = cd ]; then
    if [ "$1" = linux ]; then
      IN_WINE=0
      e2e_start "$3" env DOSDRIVE_C="$3" DOSDRIVE_D="$dist/QV.ISO" "$LINUX/qv-install"
    else
      IN_WINE=1
      e2e_start "$3" env DOSDRIVE_C="$(wine_path "$3")" DOSDRIVE_D="$(wine_path "$dist/QV.ISO")" "$WINE" "$QV_INSTALL"
    fi
  elif [ "$1" = linux ]; then
    [ "$2" = disks ] && stack="$dist/DISK1:$dist/DISK2:$dist/DISK3" || stack="$dist"
    IN_WINE=0
    e2e_start "$start" env DOSDRIVE_A="$stack" DOSDRIVE_C="$3" "$LINUX/qv-install"
  else
    IN_WINE=1
    if [ "$2" = disks ]; then
      stack="$(wine_path "$dist/DISK1");$(wine_path "$dist/DISK2");$(wine_path "$dist/DISK3")"
    else
      stack="$(wine_path "$dist")"
    fi
    e2e_start "$start" env DOSDRIVE_A="$stack" DOSDRIVE_C="$(wine_path "$3")" "$WINE" "$QV_INSTALL"
  fi
  if [ "$2" = cd ]; then
    e2e_wait_for "Are you using a color monitor"
    e2e_send Enter
    e2e_wait_for "Continue with the installation of QV"
    e2e_send Enter
    e2e_wait_for "Are you UPGRADING from an EARLIER version of QV"
    e2e_send "$4"
    e2e_wait_for "Where is the DISTRIBUTION disk"
    e2e_send d
  else
    inst_opening "$4"
  fi
  [ "$4" = y ] && e2e_wait_for "Which DRIVE contains the earlier VERSION of QV"
  inst_target
  if [ "$2" = cd ]; then
    for disk in 2 3; do
      e2e_wait_for " PUT DISTRIBUTION DISK # $disk IN DRIVE D: Press any key when ready"
      e2e_send Enter
    done
    inst_manuals
  else
    inst_disks_and_manuals "$2"
  fi
  inst_expect_completion
  # Back in the console: where QV is, as the user's system names it.
  if [ "$1" = linux ]; then
    e2e_wait_for_line "C:\\QV is the host folder $3/QV"
  else
    e2e_wait_for_line "C:\\QV is the host folder $(wine_path "$3")\\QV"
  fi
  e2e_stop
}

# A run of each build on the same kind of distribution; the trees must match.
compare() {
  local name=$1 dist=$2 upgrade=$3 from=${4:-}
  for build in linux win; do
    rm -rf "$E2E_TMP/c-$name-$build"
    mkdir -p "$E2E_TMP/c-$name-$build"
    [ -n "$from" ] && cp -p -r "$QV_SOURCE/sample/$from" "$E2E_TMP/c-$name-$build/QV"
    install_with "$build" "$dist" "$E2E_TMP/c-$name-$build" "$upgrade"
  done
  [ "$(tree_of "$E2E_TMP/c-$name-win")" = "$(tree_of "$E2E_TMP/c-$name-linux")" ] ||
    e2e_fail "$name: the Windows installation differs from the Linux one:
$(diff <(tree_of "$E2E_TMP/c-$name-linux") <(tree_of "$E2E_TMP/c-$name-win"))"
}

compare new-single single n
inst_expect_files "$E2E_TMP/c-new-single-win/QV" "${INSTALLED_SAMPLE[@]}"
compare new-disks disks n
compare new-cd cd n
[ "$(tree_of "$E2E_TMP/c-new-cd-win")" = "$(tree_of "$E2E_TMP/c-new-single-win")" ] ||
  e2e_fail "the installation from the CD image differs from the one from a folder"
compare upgrade-v2 single y old-v2
# A read-only distribution installs as a writable one, and stays as it was.
rm -rf "$E2E_TMP/c-ro" && mkdir -p "$E2E_TMP/c-ro"
install_with win single-ro "$E2E_TMP/c-ro" n
[ "$(tree_of "$E2E_TMP/c-ro")" = "$(tree_of "$E2E_TMP/c-new-single-linux")" ] ||
  e2e_fail "the installation from a read-only distribution differs"
diff -r "$E2E_TMP/win-single-ro" "$E2E_TMP/win-single" >/dev/null || e2e_fail "the read-only distribution changed"

IN_WINE=1
# Exit status 2: an argument the installer does not know, before any screen.
(cd "$E2E_TMP/win-single" && "$WINE" "$QV_INSTALL" --no-such-option </dev/null >"$E2E_TMP/out" 2>&1)
status=$?
[ "$status" = 2 ] || e2e_fail "an unknown argument ended with status $status, expected 2"

# Exit status 3: Escape at the first question.
mkdir -p "$E2E_TMP/c-escape"
e2e_start "$E2E_TMP/win-single" env DOSDRIVE_A="$(wine_path "$E2E_TMP/win-single")" \
  DOSDRIVE_C="$(wine_path "$E2E_TMP/c-escape")" "$WINE" "$QV_INSTALL"
e2e_wait_for "Are you using a color monitor"
e2e_send Escape
e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_send x
inst_expect_exit_status 3
e2e_wait_for_line "The installation was ended before anything was changed."
[ -z "$(ls -A "$E2E_TMP/c-escape")" ] || e2e_fail "Escape at the first question changed C:"
e2e_stop

# Exit status 1: a damaged archive (one byte of QUENVIS2.EXE's packed data
# changed) fails its expansion, and nothing of it is left half written.
cp -r "$E2E_TMP/win-single" "$E2E_TMP/win-damaged"
perl -e '
  my ($file, $stub) = @ARGV;
  open my $f, "+<:raw", $file or die; local $/; my $b = <$f>;
  my ($n, $e) = unpack("vv", substr($b, $stub + 26, 4));
  my $at = $stub + 30 + $n + $e + 2;
  substr($b, $at, 1) = chr(ord(substr($b, $at, 1)) ^ 0x5a);
  seek $f, 0, 0; print $f $b;' "$E2E_TMP/win-damaged/QUENVIS2.EXE" "$(stat -c %s "$WINDOWS/qv-sfx.exe")"
mkdir -p "$E2E_TMP/c-damaged"
e2e_start "$E2E_TMP/win-damaged" env DOSDRIVE_A="$(wine_path "$E2E_TMP/win-damaged")" \
  DOSDRIVE_C="$(wine_path "$E2E_TMP/c-damaged")" "$WINE" "$QV_INSTALL"
inst_opening n
inst_target
inst_disks_and_manuals
E2E_TIMEOUT=60 e2e_wait_at 23 29 " Press any key to EXIT !! "
e2e_screen | grep -qF "Unable to expand QUENVIS2.EXE" || e2e_fail "the failed expansion is not reported"
e2e_screen | grep -qF "SUCCESSFULLY installed" && e2e_fail "a failed expansion was reported as success"
e2e_send x
inst_expect_exit_status 1
[ -e "$E2E_TMP/c-damaged/QV/FOXPRO1.OVL" ] && e2e_fail "the damaged file was written"
ls -A "$E2E_TMP/c-damaged/QV" | grep -q '^\.qvsfx' && e2e_fail "a temporary file was left behind"
inst_expect_partial_lines failed "$(wine_path "$E2E_TMP/c-damaged")\\QV"
exit 0
