#!/bin/bash
# The Windows programs speak Windows, under wine: /? and -h are the help of
# all three, and qv-install's help gives the Windows forms (';' between
# disks, %LOCALAPPDATA%, mount lines with Windows paths) and none of Linux;
# a drive setting written with the Linux separator gets a hint naming ';';
# the stub takes a folder named in several scripts and names it so.
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$1"
wine_init
QV_BUILD="$(cd "$1" && pwd)" QV_SOURCE="$(cd "$2" && pwd)"
export LANG=C.UTF-8 LC_ALL=
out="$E2E_TMP/out" err="$E2E_TMP/err"

# run PROGRAM ARGUMENTS...: a run with no console, CR LF made LF; its status
# in STATUS.
run() {
  (cd "$E2E_TMP" && "$WINE" "$1" "${@:2}" </dev/null >"$out.raw" 2>"$err.raw")
  STATUS=$?
  tr -d '\r' <"$out.raw" >"$out"
  tr -d '\r' <"$err.raw" >"$err"
}

run "$QV_BUILD/qv-install.exe" --help
cp "$out" "$E2E_TMP/help"
[ "$STATUS" = 0 ] && [ ! -s "$err" ] || e2e_fail "--help: status $STATUS, $(cat "$err")"
for text in "Several folders separated by ';' make the drive" '%LOCALAPPDATA%\qv-install\C' \
  'mount c "C:\DOS Games"' 'Exit status'; do
  grep -qF -- "$text" "$E2E_TMP/help" || e2e_fail "the Windows help does not say \"$text\""
done
for text in "':'" '~/' 'XDG_DATA_HOME' '/media/floppy'; do
  grep -qF -- "$text" "$E2E_TMP/help" && e2e_fail "the Windows help says \"$text\", a Linux form"
done
for option in /? -h; do
  run "$QV_BUILD/qv-install.exe" "$option"
  [ "$STATUS" = 0 ] && cmp -s "$out" "$E2E_TMP/help" || e2e_fail "qv-install.exe $option is not the help"
  run "$QV_BUILD/qv-install.exe" "$option" --version
  [ "$STATUS" = 2 ] && [ "$(head -n 1 "$err")" = "qv-install: $option is given with other arguments: give it alone" ] ||
    e2e_fail "qv-install.exe $option --version: status $STATUS, $(cat "$err")"
  for program in qv-mkdist.exe qv-sfx.exe; do
    run "$QV_BUILD/$program" "$option"
    [ "$STATUS" = 0 ] && grep -qF -- "-h, --help, /?" "$out" || e2e_fail "$program $option: status $STATUS, $(cat "$out")"
  done
done

# The disks of a removable drive written with Linux's ':'.
mkdir -p "$E2E_TMP/DISK1" "$E2E_TMP/DISK2"
(cd "$E2E_TMP/DISK1" && DOSDRIVE_A='.:..\DISK2' "$WINE" "$QV_BUILD/qv-install.exe" </dev/null >"$out.raw" 2>"$err.raw")
STATUS=$?
tr -d '\r' <"$err.raw" >"$err"
[ "$STATUS" = 2 ] && grep -qF "(the disks of a removable drive are separated by ';' here, not ':')" "$err" ||
  e2e_fail "DOSDRIVE_A=.:..\\DISK2: status $STATUS, $(cat "$err")"

# The stub expands into a folder named in several scripts and names it.
"$WINE" "$QV_BUILD/qv-mkdist.exe" --layout single "$(wine_path "$QV_SOURCE/sample/app")" "$(wine_path "$E2E_TMP/dist")" \
  </dev/null >/dev/null 2>&1 || e2e_fail "qv-mkdist.exe failed"
into="$E2E_TMP/Ziel ü 目的地 Ωμέγα"
run "$E2E_TMP/dist/QUENVIS1.EXE" -d "$(wine_path "$into")"
[ "$STATUS" = 0 ] && [ -f "$into/QVMAIN.FXP" ] || e2e_fail "QUENVIS1.EXE -d: status $STATUS, $(cat "$err")"
run "$E2E_TMP/dist/QUENVIS1.EXE" -d "$(wine_path "$into")\\Пропавший\\sub"
[ "$STATUS" = 1 ] && grep -qF "cannot make the folder $(wine_path "$into")\\Пропавший\\sub: " "$err" ||
  e2e_fail "QUENVIS1.EXE -d into a missing folder: status $STATUS, $(cat "$err")"
exit 0
