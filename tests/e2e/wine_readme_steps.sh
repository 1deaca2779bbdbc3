#!/bin/bash
# The README's Windows steps as written, under wine: the release ZIP that
# cpack makes is extracted into the folder step 1 names, and the programs
# must lie where it says; a console (wine's cmd) is opened in DISK1 of a
# distribution on three diskette folders made by the ZIP's qv-mkdist.exe,
# step 2's cmd command makes them the disks of A:, step 3's command starts
# the installer, which installs QV where step 3 says it lands, and cmd's
# ERRORLEVEL is 0 (9009 when the command is not found).
#
#   wine_readme_steps.sh WINDOWS-BUILD SOURCE
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$1"
wine_init
QV_BUILD="$(cd "$1" && pwd)" QV_SOURCE="$(cd "$2" && pwd)"
for tool in cpack unzip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
E2E_TIMEOUT=60
# wine draws the console in a palette of its own: the text is checked here.
e2e_expect_colours() { :; }

# The backquoted words of step N of the README's Windows section, one a
# line, a line break inside one read as a blank.
steps="$(awk '/^## Windows$/ { s = 1; next } s && /^## / { exit } s' "$QV_SOURCE/README.md")"
quoted() {
  printf '%s\n' "$steps" | awk -v n="$1" '$0 ~ "^" n "\\. " { f = 1 } $0 ~ "^" (n + 1) "\\. " { f = 0 } f' |
    tr '\n' ' ' | tr -s ' ' | grep -o '`[^`]*`' | tr -d '`'
}
into="$(quoted 1 | grep -m 1 '^[A-Z]:\\')"
programs="$(quoted 1 | grep '^[A-Z]:\\' | tail -n 1)"
disks="$(quoted 2 | grep -m 1 '^set DOSDRIVE_A=')"
run="$(quoted 3 | grep -m 1 'qv-install\.exe$')"
lands="$(quoted 3 | grep -m 1 '\\QV$')"
for what in into programs disks run lands; do
  [ -n "${!what}" ] || e2e_fail "the README's Windows steps name no $what: $steps"
done

# Step 1: the ZIP, extracted into that folder (made for it, and removed
# with all it holds at the end).
(cd "$QV_BUILD" && cpack -B "$E2E_TMP/out" >"$E2E_TMP/cpack.log" 2>&1) || e2e_fail "cpack failed: $(cat "$E2E_TMP/cpack.log")"
unix_into="$("$WINE" winepath -u "$into" 2>/dev/null | tr -d '\r')"
[ -n "$unix_into" ] || e2e_fail "wine knows no folder $into"
[ -e "$unix_into" ] && e2e_fail "$into is there already: the test extracts into a folder of its own"
trap 'rm -rf "$unix_into"; e2e_cleanup' EXIT
mkdir -p "$unix_into"
unzip -q "$E2E_TMP"/out/*.zip -d "$unix_into" || e2e_fail "the ZIP does not extract"
unix_programs="$("$WINE" winepath -u "$programs" 2>/dev/null | tr -d '\r')"
[ -f "$unix_programs/qv-install.exe" ] || e2e_fail "the programs are not in $programs: $(ls -R "$unix_into")"

# A distribution on three diskette folders, made with the ZIP's builder.
(cd "$QV_SOURCE" && "$WINE" "$unix_programs/qv-mkdist.exe" --layout disks sample\\app "$(wine_path "$E2E_TMP/dist")" \
  </dev/null >"$E2E_TMP/mkdist.out" 2>&1) || e2e_fail "qv-mkdist.exe failed: $(cat "$E2E_TMP/mkdist.out")"

# Where step 3 says QV lands holds nothing of an earlier run.
earlier="$("$WINE" cmd /c echo "$lands" </dev/null 2>/dev/null | tr -d '\r')"
rm -rf "$("$WINE" winepath -u "$earlier" 2>/dev/null | tr -d '\r')"

# Steps 2 and 3, typed into a console opened in DISK1.
e2e_start "$E2E_TMP/dist/DISK1" env -u DOSDRIVE_A -u DOSDRIVE_C "$WINE" cmd
e2e_wait_for "DISK1>"
e2e_send -l "$disks"
e2e_send Enter
e2e_send -l "$run"
e2e_send Enter
inst_opening n
inst_target
inst_disks_and_manuals disks
e2e_wait_for "Press any key to EXIT"
e2e_send x
e2e_wait_for "is the host folder"
e2e_send -l "echo status=%ERRORLEVEL% lands=$lands"
e2e_send Enter
e2e_wait_for "status="
said="$(e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | tr -d '\r')"
printf '%s\n' "$said" | grep -qx "status=0 lands=.*" || e2e_fail "step 3 ended with $(printf '%s\n' "$said" | grep '^status=')"
landed="$(printf '%s\n' "$said" | sed -n 's/^status=0 lands=//p')"
printf '%s\n' "$said" | grep -qxF "C:\\QV is the host folder $landed" ||
  e2e_fail "QV did not land in $lands ($landed): $said"
unix_landed="$("$WINE" winepath -u "$landed" 2>/dev/null | tr -d '\r')"
inst_expect_files "$unix_landed" "${INSTALLED_SAMPLE[@]}"
inst_expect_same_as_sample "$unix_landed"
rm -rf "$unix_landed"
exit 0
