#!/bin/bash
# Runs a Windows test program under wine in a console of its own: wine gives
# a program a console only on a terminal, so the program runs on a
# pseudo-terminal (script), and its GoogleTest report goes to a file that is
# shown here. Usage: in_wine_console.sh PROGRAM.exe [arguments...]; QV_WINE
# names the command that runs a Windows program (the build's wine, or wine).
# Exits with the program's status, 77 when wine or script is missing.
set -u
program="${1:?the test program is the first argument}"
shift
wine="${QV_WINE:-wine}"
for tool in "$wine" script; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qv-wine-console.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
report="$work/report.xml"
# The report's name as the program sees it: wine's Z: drive is the host's root.
winreport="Z:${report//\//\\}"
quoted=""
for arg in "$wine" "$program" "$@" "--gtest_output=xml:$winreport"; do quoted+=" $(printf '%q' "$arg")"; done
timeout 120 script -qec "${quoted# }" /dev/null >"$work/console" 2>&1 </dev/null
status=$?
if [ -s "$report" ]; then
  # The console's own drawing is of no use in a log; the report says it all.
  python3 - "$report" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for case in root.iter("testcase"):
    name = case.get("classname") + "." + case.get("name")
    failures = case.findall("failure")
    skipped = case.find("skipped") is not None or case.get("result") == "skipped"
    print(("FAILED  " if failures else "SKIPPED " if skipped else "OK      ") + name)
    for failure in failures:
        print(failure.text or failure.get("message"))
print(f"{root.get('tests')} tests, {root.get('failures')} failures")
PY
else
  echo "no report from $program (status $status); what the console showed:" >&2
  tr -d '\033' <"$work/console" | tail -40 >&2
  [ "$status" = 0 ] && status=1
fi
exit "$status"
