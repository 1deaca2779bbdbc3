#!/bin/bash
# The Windows stub ended in the middle of a large file in wine's console:
# by Ctrl+C, and by its window closing (the terminal going away). Neither
# leaves the file, whole or in part, nor a temporary file behind.
E2E_PROGRAM=qv-sfx.exe
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wine_steps.bash"
e2e_init "$1"
wine_init
command -v zip >/dev/null || {
  echo "SKIP: zip is not installed" >&2
  exit 77
}

# 200 MiB stored: long enough to be caught in the middle.
mkdir -p "$E2E_TMP/src"
head -c $((200 * 1024 * 1024)) /dev/urandom >"$E2E_TMP/src/BIG.DAT"
(cd "$E2E_TMP/src" && zip -q -0 ../big.zip BIG.DAT) || e2e_fail "zip failed"
cat "$QV_INSTALL" "$E2E_TMP/big.zip" >"$E2E_TMP/BIG.EXE"
rm -rf "$E2E_TMP/src" "$E2E_TMP/big.zip"

# Starts the expansion into a fresh folder and waits until its file is
# being written.
start() {
  rm -rf "$E2E_TMP/out"
  mkdir "$E2E_TMP/out"
  e2e_start "$E2E_TMP/out" "$WINE" "$E2E_TMP/BIG.EXE"
  local deadline=$((SECONDS + 60))
  until [ -n "$(ls -A "$E2E_TMP/out")" ]; do
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "the expansion did not start"
    sleep 0.05
  done
}

# Nothing is left once the stub has gone (wine removes the file as the
# stub's handles close).
expect_nothing_left() {
  local deadline=$((SECONDS + 20))
  until [ -z "$(ls -A "$E2E_TMP/out")" ]; do
    [ "$SECONDS" -le "$deadline" ] || e2e_fail "$1 left: $(ls -A "$E2E_TMP/out")"
    sleep 0.1
  done
}

start
e2e_send C-c
expect_nothing_left "Ctrl+C"
e2e_stop

start
e2e_stop  # the terminal, and with it the console window, goes away
expect_nothing_left "closing the window"

# Undisturbed, the same archive expands whole.
(cd "$E2E_TMP/out" && "$WINE" "$E2E_TMP/BIG.EXE" >/dev/null 2>&1) || e2e_fail "the expansion failed"
[ "$(stat -c %s "$E2E_TMP/out/BIG.DAT")" = $((200 * 1024 * 1024)) ] || e2e_fail "BIG.DAT is not whole"
exit 0
