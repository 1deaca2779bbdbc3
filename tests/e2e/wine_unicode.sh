#!/bin/bash
# Windows as its users have it, under wine: whole installations from and to
# folders named in several scripts (the distribution built there by
# qv-mkdist.exe, the drive letter and the folders of a setting in another
# case, cmd's quotes kept in a value), to the default hard disk of an account
# named in another script, to hard disk folders of 259, 260 and 400
# characters, and from a mount file in each encoding Notepad saves; each
# replayed with no console and the installed tree the sample's, the host
# folder named as Windows shows it.
# Then in wine's console: row 26 and a setup error, each character as it is.
E2E_PROGRAM=qv-install.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
. "$(dirname "$0")/unattended_steps.bash"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$1"
wine_init
QV_BUILD="$(cd "$1" && pwd)" QV_SOURCE="$(cd "$2" && pwd)"
export LANG=C.UTF-8 LC_ALL=

# The keys of a new installation from one folder, every answer the default
# but the target drive.
answers="$E2E_TMP/answers.txt"
printf 'key %s\n' Enter Enter n Enter c Enter Enter Enter Enter Enter x >"$answers"

# wine_replay START [NAME=VALUE...] [-- ARGUMENTS...]: a replay of the
# answers with no console, started in START; its status in UNAT_STATUS,
# what it printed (CR LF made LF) in $E2E_TMP/replay.out.
wine_replay() {
  local start="$1" settings=() arguments=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do settings+=("$1") && shift; done
  [ "${1:-}" = -- ] && shift && arguments=("$@")
  (cd "$start" && env -u DOSDRIVE_C "${settings[@]}" "$WINE" "$QV_INSTALL" --replay "$(wine_path "$answers")" \
    "${arguments[@]}" </dev/null >"$E2E_TMP/replay.raw" 2>"$E2E_TMP/replay.err")
  UNAT_STATUS=$?
  tr -d '\r' <"$E2E_TMP/replay.raw" >"$E2E_TMP/replay.out"
}

# The run installed the sample into $1/QV and said so, naming the folder
# as Windows shows it.
expect_installed() {
  unat_expect_plain_completion
  inst_expect_files "$1/QV" "${INSTALLED_SAMPLE[@]}"
  inst_expect_same_as_sample "$1/QV"
  grep -qxF "C:\\QV is the host folder $(wine_path "$1")\\QV" "$E2E_TMP/replay.out" ||
    e2e_fail "the run does not name $(wine_path "$1")\\QV: $(tail -n 1 "$E2E_TMP/replay.out")"
}

lowered() { printf '%s' "$1" | tr '[:upper:]' '[:lower:]'; }

# The builder writes into a folder named in several scripts, and names it.
dist="$E2E_TMP/My Dists/Distribución é ü 日本語"
mkdir -p "$E2E_TMP/My Dists"
(cd "$QV_SOURCE" && "$WINE" "$QV_BUILD/qv-mkdist.exe" --layout single sample\\app "$(wine_path "$dist")" \
  </dev/null >"$E2E_TMP/mkdist.out" 2>&1) || e2e_fail "qv-mkdist.exe failed: $(cat "$E2E_TMP/mkdist.out")"
tr -d '\r' <"$E2E_TMP/mkdist.out" | grep -qxF "  $(wine_path "$dist"): 9 file(s), $(du -cb "$dist"/* | tail -n 1 | cut -f 1) bytes" ||
  e2e_fail "qv-mkdist.exe names its output otherwise: $(cat "$E2E_TMP/mkdist.out")"

# From that folder to a hard disk named in other scripts. The working
# directory is found on A: whose setting spells it in lower case, and the
# quotes cmd keeps in set DOSDRIVE_C="..." are no part of the folder.
target="$E2E_TMP/Ziel ü 目的地 Ωμέγα"
mkdir -p "$target"
wine_replay "$dist" DOSDRIVE_A="$(lowered "$(wine_path "$dist")")" DOSDRIVE_C="\"$(wine_path "$target")\""
expect_installed "$target"

# The default hard disk of an account named in another script. The prefix's
# own LOCALAPPDATA would stand in for the one the run is given: it is taken
# out for the run and put back.
volatile='HKCU\Volatile Environment'
prefix_local="$("$WINE" reg query "$volatile" /v LOCALAPPDATA 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')"
restore_local() { [ -n "$prefix_local" ] && "$WINE" reg add "$volatile" /v LOCALAPPDATA /d "$prefix_local" /f >/dev/null 2>&1; }
trap 'restore_local; e2e_cleanup' EXIT
"$WINE" reg delete "$volatile" /v LOCALAPPDATA /f >/dev/null 2>&1
local_data="$E2E_TMP/users/田中/AppData/Local"
mkdir -p "$local_data"
wine_replay "$dist" DOSDRIVE_A="$(wine_path "$dist")" LOCALAPPDATA="$(wine_path "$local_data")"
expect_installed "$local_data/qv-install/C"

# Hard disk folders longer than MAX_PATH: every COPY and every archive works.
for length in 259 260 400; do
  folder="$E2E_TMP/long$length"
  while [ "$(wine_path "$folder" | wc -m)" -lt "$length" ]; do
    left=$((length - $(wine_path "$folder" | wc -m) - 1))
    folder+="/$(printf '%*s' $((left > 100 ? 100 : left < 1 ? 1 : left)) '' | tr ' ' 'x')"
  done
  [ "$(wine_path "$folder" | wc -m)" = "$length" ] || e2e_fail "no folder of $length characters: $(wine_path "$folder")"
  mkdir -p "$folder"
  wine_replay "$dist" DOSDRIVE_A="$(wine_path "$dist")" DOSDRIVE_C="$(wine_path "$folder")"
  expect_installed "$folder"
done

# The drives of a mount file that names them in several scripts, saved as
# Notepad saves it: UTF-8 without and with a byte-order mark, and UTF-16
# with one ("Unicode").
for encoding in utf-8 utf-8-bom utf-16; do
  mounted="$E2E_TMP/Mounted ünïcödé 日本 $encoding"
  mkdir -p "$mounted"
  conf="$E2E_TMP/dosbox-$encoding.conf"
  lines="$(printf '[autoexec]\r\nmount a "%s"\r\nmount c "%s"\r\n' "$(wine_path "$dist")" "$(wine_path "$mounted")")"
  case "$encoding" in
    utf-8) printf '%s' "$lines" >"$conf" ;;
    utf-8-bom) printf '\xef\xbb\xbf%s' "$lines" >"$conf" ;;
    utf-16) { printf '\xff\xfe' && printf '%s' "$lines" | iconv -f UTF-8 -t UTF-16LE; } >"$conf" ;;
  esac
  wine_replay "$dist" -- --mounts "$(wine_path "$conf")"
  expect_installed "$mounted"
done

# In wine's console: row 26 names the default hard disk under the account's
# folder as the user knows it; a setup error names a missing folder whole.
e2e_start "$dist" env -u DOSDRIVE_C DOSDRIVE_A="$(wine_path "$dist")" LOCALAPPDATA="$(wine_path "$local_data")" \
  "$WINE" "$QV_INSTALL"
E2E_TIMEOUT=60 e2e_wait_for "Are you using a color monitor"
e2e_expect_row 26 1 "C: %LOCALAPPDATA%\\qv-install\\C"
e2e_send Escape
e2e_wait_for "Press any key to EXIT"
e2e_send x
E2E_TIMEOUT=30 e2e_wait_exit
[ "$(e2e_exit_status)" = 3 ] || e2e_fail "Escape ended the run with status $(e2e_exit_status)"
e2e_stop
# (wine's console shows a character beyond U+FFFF as two unknown ones.)
missing="$E2E_TMP/Пропавший Ωμέγα"
e2e_start "$dist" env DOSDRIVE_A="$(wine_path "$dist")" DOSDRIVE_C="$(wine_path "$missing")" "$WINE" "$QV_INSTALL"
E2E_TIMEOUT=30 e2e_wait_exit
[ "$(e2e_exit_status)" = 2 ] || e2e_fail "a missing hard disk folder ended the run with status $(e2e_exit_status)"
# wine's console breaks the line at the window's edge.
e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET" | tr -d '\n' |
  grep -qF "qv-install: DOSDRIVE_C: the folder $(wine_path "$missing") does not exist" ||
  e2e_fail "the console does not name $(wine_path "$missing"): $(e2e_tmux capture-pane -p -J -S - -t "$E2E_TARGET")"
exit 0
