#!/bin/bash
# The examples of the README, run as a user pastes them into a shell at the
# root of the source tree (with this build's programs and the test's own
# folder for /tmp): each installs the sample, and the run ends by telling
# where C:\QV lies. The man page's examples are the same commands.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/install_steps.bash"
e2e_init "$1"
QV_BUILD="$(cd "$1" && pwd)" QV_SOURCE="$(cd "$2" && pwd)"

# The ```sh blocks of the README's examples, one file each, comments left out.
awk -v dir="$E2E_TMP" '
  /^- \*\*Examples\.\*\*/ { examples = 1; next }
  examples && /^- \*\*/ { exit }
  examples && /^ *```sh$/ { n++; block = 1; next }
  block && /^ *```$/ { block = 0; next }
  block && !/^ *#/ { sub(/^  /, ""); print > (dir "/example" n ".txt") }
' "$QV_SOURCE/README.md"
[ -s "$E2E_TMP/example4.txt" ] || e2e_fail "the README's four examples were not found"

# The man page shows the same commands, in the same order.
sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$QV_SOURCE/man/qv-install.1" |
  sed -n '/^\.nf$/,/^\.fi$/p' | grep -v '^\.[nf][fi]$' |
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' >"$E2E_TMP/man.txt"
cat "$E2E_TMP"/example[1234].txt | cmp -s - "$E2E_TMP/man.txt" ||
  e2e_fail "the man page's examples differ from the README's: $(cat "$E2E_TMP"/example[1234].txt | diff - "$E2E_TMP/man.txt")"

# This build's programs, and the test's folder where the examples say /tmp.
for n in 1 2 3 4; do
  # /tmp/ first: the build may itself lie under /tmp.
  sed -e "s#/tmp/#$E2E_TMP/#g" -e "s#\$PWD/build/#$QV_BUILD/#g" -e "s#^build/#$QV_BUILD/#" \
    "$E2E_TMP/example$n.txt" >"$E2E_TMP/example$n.sh"
done

# Runs example $1 (from the source root, with the shell a user has) up to the
# end; $2 is "disks" when F12 changes disks at the prompts; $3 the host folder
# that must then hold C:\QV.
run_example() {
  e2e_start "$QV_SOURCE" bash "$E2E_TMP/example$1.sh"
  E2E_TIMEOUT=30 inst_opening n
  inst_target
  inst_disks_and_manuals "$2"
  inst_expect_completion
  inst_expect_files "$3" "${INSTALLED_SAMPLE[@]}"
  # After the run, on the normal screen.
  e2e_wait_for_line "C:\\QV is the host folder $3"
  e2e_stop
}

run_example 1 single "$XDG_DATA_HOME/qv-install/C/QV"
run_example 2 disks "$E2E_TMP/qv-c/QV"
run_example 3 single "$E2E_TMP/qv-dosbox-c/QV"
run_example 4 disks "$E2E_TMP/qv-images-c/QV"
exit 0
