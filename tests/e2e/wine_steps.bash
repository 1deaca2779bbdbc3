# Helpers for end-to-end runs of the Windows programs under wine, beside
# lib.sh: a wine of the build's own, and host paths as the programs see them.

# Checks for wine: QV_WINE names the command that runs a Windows program
# (the build's own wine, with its prefix), plain wine unless set. WINE is
# that command, for the tests' runs.
wine_init() {
  WINE="${QV_WINE:-wine}"
  if ! command -v "$WINE" >/dev/null 2>&1; then
    echo "SKIP: wine is not installed" >&2
    exit 77
  fi
  export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
}

# A host path as a Windows program under wine names it: on drive Z:.
wine_path() { printf 'Z:%s' "${1//\//\\}"; }
